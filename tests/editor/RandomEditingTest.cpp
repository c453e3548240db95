// Long seeded runs of random editing commands. A plain list of lines follows the commands
// whose effect is simple to state; after every step the caret and selection must lie in the
// text and the stored colouring states must equal a fresh scan; at the end of each run undoing
// everything must give back the original bytes and redoing everything the final ones. The
// bookmarks are followed the same way: exactly through the steps whose effect on the lines is
// simple to state, and after every other step they must still be listed within the text.
// Saves come at random steps: the file holds the text's bytes, and Modified is false exactly
// where the history stands where it stood at the save, and there the text is the one saved.
// VELMORA_RANDOM_OPS sets the number of operations (default one million); a failure prints
// the seed and the step, VELMORA_RANDOM_SEED replays one seed alone (VELMORA_RANDOM_STEPS cuts
// its run short) and VELMORA_RANDOM_TRACE=1
// prints every step with the text before it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "EditorFixture.h"
#include "app/StatusLine.h"
#include "editor/VelEditMarks.h"
#include "highlight/VelHighlighterSQL.h"
#include "platform/Strings.h"
#include "platform/TempDir.h"
#include "platform/headless/HeadlessClipboard.h"
#include "text/CodePage.h"

namespace vel::test {
namespace {

using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// A line as the trimming option stores it after an edit that put `middle` between what stayed
// of the old text: the spaces the edit leaves at the end go, unless they already ended it (or
// the line ends inside a string, see EditingRun::StoredAt).
std::string Stored(bool trims, std::string head, std::string middle, const std::string& tail,
                   bool headEndedLine) {
  auto strip = [](std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  if (trims && tail.empty()) {
    strip(middle);
    if (middle.empty() && !headEndedLine) strip(head);
  }
  return head + middle + tail;
}

bool AllBlank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

const char* const kScriptLines[] = {
    "SELECT ename, sal FROM emp",
    "  WHERE deptno = 10;",
    "/* a comment that",
    "   goes on */ select 1 from dual;",
    "-- line comment 'quoted'",
    "\tBEGIN",
    "\t  x := 'it''s';",
    "    q'[ bracket ]' || \"Name\"",
    "END;",
    "/",
    "",
    "set serveroutput on",
    "rem a remark",
    "update t set c = c * 2 /* open",
    "*/ commit;",
    "prompt 'unterminated",
    "  v := q'{ it's open",
    "  still }' || q'! a ! b !';",
    "  w := q'< x > y >' || nq'[ z",
};

const char kTyped[] = "aZx0 ;'*/-(\"q";

const char* const kPastes[] = {
    "x",
    "/*",
    "*/",
    "line one\r\nline two",
    "a\r\n\r\nb /* c\r\n",
    "\r\n",
    "'q\r\n  -- r",
    "q'[",
    "]'",
    "q'{",
    "}'",
    "q'!",
    "!'",
    "q'<\r\nit's\r\n>'",
};

// What a run types, pastes and starts from; the reference follows the simple commands only
// where every byte is a character.
struct Pools {
  std::vector<const char*> lines;
  std::string typed;
  std::vector<const char*> pastes;
  std::vector<const char*> composed;
  std::vector<std::string_view> blocks;  // texts of clipboard blocks, NUL bytes among them
  bool modelled;
};

const Pools kSingleBytePools{
    {std::begin(kScriptLines), std::end(kScriptLines)},
    kTyped,
    {std::begin(kPastes), std::end(kPastes)},
    {"ab", "xyz", "'", "/*"},
    {"a\0b", "\0\r\n\0", "x\xff\0\r\n\xfe", "q\r\n\0", "\0"},
    true,
};

const Pools kUtf8Pools{
    {"SELECT 'Grüße' FROM dual;", "-- commentaire é à ü", "\tx := '日本語';", "/* 中文", "*/ ok",
     "", "prompt ½ ¾", "END;", "ñandú := q'[ it's 日本", "] ü ]' and ñq'[x]';"},
    kTyped,
    {"é", "日本\r\nü", "/*\r\nß", "\r\n", "q'[", "]'", "q'!ü", "!'"},
    {"é", "日本", "ü'", "/*é", "€", "q'{", "}'"},
    {"é\0", "\0\r\n日\0", "\0"},
    false,
};

// Whether text is well-formed UTF-8: no character cut in two by an edit.
bool WholeUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

class RandomEditor : public EditorFixture {
 public:
  static constexpr int kWholeRun = 1 << 20;

  RandomEditor() {
    highlighter.SetSQLDialect(sqlOracle);
    fresh.SetSQLDialect(sqlOracle);
    editor.SetHighlighter(&highlighter);
    editor.SetMaxUndo(kWholeRun);  // the whole run stays undoable
    SetClipboard(&clipboard);
  }
  ~RandomEditor() override {
    editor.SetHighlighter(nullptr);
    SetClipboard(nullptr);
  }

  HeadlessWindowHost& Host() { return host; }

  Lines Text() const {
    Lines out;
    for (int i = 0; i < editor.Lines().Count(); ++i) out.emplace_back(editor.Lines().Get(i));
    return out;
  }
  // Each line's break, as a letter: n for LF, r for CR, c for CR LF.
  std::string Breaks() const {
    std::string out;
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      const TVelLineBreakStyle b = editor.Lines().LineBreak(i);
      out += b == lbsLf ? 'n' : b == lbsCr ? 'r' : 'c';
    }
    return out;
  }

  // The state a scan from the first line has at each line's start.
  std::vector<std::int32_t> FreshStates() {
    std::vector<std::int32_t> states;
    fresh.ClearRange();
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      states.push_back(std::int32_t(fresh.CurrentRange()));
      fresh.StartLine(editor.Lines().Get(i), i);
      fresh.ScanToLineEnd();
    }
    return states;
  }
  // A checkpoint's state where a line has one, otherwise the state worked out for it.
  std::vector<std::int32_t> StoredStates() {
    editor.EnsureRangesThrough(editor.Lines().Count() - 1);
    std::vector<std::int32_t> states;
    for (int i = 0; i < editor.Lines().Count(); ++i) {
      const TRangeStates::TCheckpoint checkpoint = editor.RangeStates().AtOrBefore(i);
      states.push_back(checkpoint.line == i ? checkpoint.state
                                            : std::int32_t(editor.LineStartState(i)));
    }
    return states;
  }

  TCodePageScope codePage{TCodePage::SingleByte()};
  TSQLHighlighter highlighter;
  TSQLHighlighter fresh;
  THeadlessClipboard clipboard;
  TTempDir files;  // where saves now and then really write
};

// One run: the editor, its reference lines and a record of the recent steps for the report.
class EditingRun {
 public:
  EditingRun(RandomEditor& fixture, TVelEdit& editor, std::uint32_t seed, const Pools& pools)
      : fixture_(fixture), editor_(editor), seed_(seed), random_(seed), saves_(~seed),
        pools_(pools) {}

  // Returns false after reporting the first broken check.
  bool Go(int steps) {
    Lines start;
    const int count = Pick(30);
    for (int i = 0; i < count; ++i) start.push_back(pools_.lines[Pick(pools_.lines.size())]);
    editor_.Lines().BeginUpdate();
    editor_.Lines().Clear();
    for (const std::string& line : start) editor_.Lines().Add(line);
    editor_.Lines().EndUpdate();
    // Half the runs start from a file whose lines end in different ways.
    const bool mixed = Chance(50);
    for (int i = 0; i < count; ++i) {
      static const TVelLineBreakStyle kBreaks[] = {lbsLf, lbsCrLf, lbsCr};
      editor_.Lines().SetLineBreak(i, mixed ? kBreaks[Pick(3)] : lbsLf);
    }
    editor_.SetCaretPos({1, 1});
    editor_.SetInsertMode(true);
    editor_.SetSelectionMode(smNormal);
    // Tab options for the whole run: a redo replays line breaks under the options of its
    // time, whose indentation follows eoTabsToSpaces.
    TVelEditorOptions options = DefaultOptions;
    for (TVelEditorOption option : {eoTabIndent, eoSmartTabs, eoTabsToSpaces}) {
      if (Chance(50)) options.Include(option);
      else options.Exclude(option);
    }
    editor_.SetOptions(options);
    for (int n = 0; n < TCustomVelEdit::kBookmarkCount; ++n) editor_.ClearBookmark(n);
    original_ = fixture_.Text();
    originalBreaks_ = fixture_.Breaks();
    model_ = original_;
    if (!Loaded()) return false;

    for (step_ = 0; step_ < steps; ++step_) {
      try {
        Step();
        if (!pools_.modelled) Resync();
        if (!Check()) return false;
        // Saves draw from a generator of their own: a seed's edits stay what they were.
        if (saves_() % 100 < 3) Save();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "exception: " << e.what() << "\n" << Where();
        return false;
      }
      if (!CheckSavePoint()) return false;
    }
    // A short history has dropped the start of the run.
    if (editor_.MaxUndo() < RandomEditor::kWholeRun) return true;
    return CheckUndoRedoAll();
  }

 private:
  TStatusLine status_;
  int Pick(std::size_t n) { return n ? int(random_() % n) : 0; }

  // Line `line` as the editor stores it after an edit (see Stored): blanks at the end of a
  // string that goes on to the next line are text, and the trim leaves them.
  std::string StoredAt(int line, bool trims, const std::string& head, const std::string& middle,
                       const std::string& tail, bool headEndedLine) {
    if (trims && tail.empty() && EndsInString(line, head + middle)) trims = false;
    return Stored(trims, head, middle, tail, headEndedLine);
  }
  // Whether `text` as line `line` of the model, after the model's lines above it, ends inside
  // a string, worked out by a scan from the first line.
  bool EndsInString(int line, const std::string& text) {
    TSQLHighlighter& scanner = fixture_.fresh;
    scanner.ClearRange();
    for (int i = 0; i + 1 < line; ++i) {
      scanner.StartLine(model_[std::size_t(i)], i);
      scanner.ScanToLineEnd();
    }
    scanner.StartLine(text, line - 1);
    scanner.ScanToLineEnd();
    const auto range = std::uint8_t(scanner.CurrentRange());
    return range == rangeString || range == rangeQString;
  }
  bool Chance(int percent) { return Pick(100) < percent; }

  int LineLength(int line) const {
    return line >= 1 && line <= editor_.Lines().Count()
               ? int(editor_.Lines().Get(line - 1).size())
               : 0;
  }
  // A point in the text, now and then a little past the line's end.
  TextPoint RandomPoint() {
    const int count = editor_.Lines().Count();
    const int line = 1 + Pick(std::size_t(std::max(count, 1)));
    const int length = LineLength(line);
    return {1 + Pick(std::size_t(length + (Chance(10) ? 4 : 1))), line};
  }
  bool Within(TextPoint p) const { return p.Char <= LineLength(p.Line) + 1; }
  // The pixel at the left edge of a text position's cell, half a line down.
  TPoint Pixel(TextPoint p) const {
    const TPoint at = editor_.TextPointToPixel(p);
    return {at.X + 1, at.Y + editor_.LineHeight() / 2};
  }

  void Log(std::string what) {
    if (trace_) {
      std::cerr << "## step " << step_ << ": " << what << "   [caret " << Describe(editor_.CaretPos())
                << ", selection " << Describe(editor_.SelectionBegin()) << ".."
                << Describe(editor_.SelectionEnd()) << ", mode "
                << int(editor_.SelectionMode()) << "]\n";
      const TVelEditUndoList& undo = editor_.UndoList();
      for (int i = std::max(0, undo.RecordCount() - 3); i < undo.RecordCount(); ++i) {
        const TVelEditUndoItem& r = undo.Record(i);
        std::cerr << "     undo record " << int(r.Reason) << " " << Describe(r.StartPos) << ".."
                  << Describe(r.EndPos) << " mode " << int(r.SelectionMode) << " step "
                  << r.StepNumber << " text \"" << r.Text << "\"\n";
      }
      for (const std::string& line : fixture_.Text()) std::cerr << "   |" << line << "\n";
    }
    recent_.push_back("step " + std::to_string(step_) + ": " + what);
    if (recent_.size() > 12) recent_.pop_front();
  }
  std::string Where() const {
    std::ostringstream out;
    out << "seed " << seed_ << ", step " << step_ << "; recent steps:\n";
    for (const std::string& s : recent_) out << "  " << s << "\n";
    return out.str();
  }
  std::string Describe(TextPoint p) const {
    return "(" + std::to_string(p.Char) + "," + std::to_string(p.Line) + ")";
  }

  // The editor's text becomes the reference: for commands whose effect is not modelled.
  void Resync() { model_ = fixture_.Text(); }

  // A load (or a cleared text) is the save point: the text is the file's.
  bool Loaded() {
    savedBytes_ = editor_.Lines().SavedText();
    savedPosition_ = editor_.UndoPosition();
    seenAt_.clear();
    if (editor_.Modified()) {
      ADD_FAILURE() << "the text is modified right after a load\n" << Where();
      return false;
    }
    return true;
  }

  // What a save does: the text's bytes go to the file, then the editor marks them saved.
  void Save() {
    savedBytes_ = editor_.Lines().SavedText();
    const bool toFile = saves_() % 32 == 0;
    Log(std::string("save") + (toFile ? " to a file" : ""));
    if (toFile) {
      const std::string path = fixture_.files.File("saved.sql");
      editor_.Lines().SaveToFile(path);
      if (ReadFileBytes(path) != savedBytes_)
        ADD_FAILURE() << "the file saved holds other bytes than the text\n" << Where();
    }
    editor_.MarkSaved();
    savedPosition_ = editor_.UndoPosition();
  }

  // Modified follows the history's position, and a position names one text: so the text is
  // the saved one wherever Modified is false. Once records dropped off the history's far end
  // its oldest reachable text has no name of its own (kUndoPositionLost).
  bool CheckSavePoint() {
    const std::int32_t position = editor_.UndoPosition();
    const std::string text = editor_.Lines().SavedText();
    if (editor_.Modified() != (position != savedPosition_)) {
      ADD_FAILURE() << "Modified is " << editor_.Modified() << " at history position "
                    << position << ", the save was at " << savedPosition_ << "\n" << Where();
      return false;
    }
    if (!editor_.Modified() && text != savedBytes_) {
      ADD_FAILURE() << "not modified, but the text differs from the one saved\n"
                    << Where() << "saved:\n" << savedBytes_ << "\nnow:\n" << text;
      return false;
    }
    if (position != TCustomVelEdit::kUndoPositionLost) {
      const std::size_t hash = std::hash<std::string>{}(text);
      const auto [seen, first] = seenAt_.try_emplace(position, hash);
      if (!first && seen->second != hash) {
        ADD_FAILURE() << "history position " << position
                      << " held another text before\n" << Where() << "now:\n" << text;
        return false;
      }
    }
    return true;
  }

  void Command(TVelEditorCommand command, char ch = 0, void* data = nullptr) {
    editor_.ProcessCommand(command, ch, data);
  }

  // The rules marks follow, on the model: marks on removed lines go to the line before them
  // (line 1 at the least), marks at or below inserted lines move down.
  void MarksDeleted(int line, int count) {
    for (Slot& slot : slots_) {
      if (!slot.set || slot.hidden) continue;
      if (slot.line > line + count) slot.line -= count;
      else if (slot.line > line) slot.line = std::max(line, 1);
    }
  }
  void MarksInserted(int line, int count) {
    for (Slot& slot : slots_)
      if (slot.set && !slot.hidden && slot.line >= line) slot.line += count;
  }

  // Compares every bookmark with the model after a step. Steps whose effect on the lines is
  // simple to state move the model themselves and must match exactly; after the others the
  // marks must still be listed bookmarks within the text, and the model takes their lines.
  void FollowMarks(bool exact) {
    const int count = editor_.Lines().Count();
    for (int n = 0; n < TCustomVelEdit::kBookmarkCount; ++n) {
      Slot& slot = slots_[std::size_t(n)];
      TVelEditMark* mark = editor_.Bookmark(n);
      if (!slot.set || !mark) {
        if (slot.set != (mark != nullptr))
          ADD_FAILURE() << "bookmark " << n << (slot.set ? " is gone" : " appeared") << "\n"
                        << Where();
        continue;
      }
      const int line = mark->Line();
      bool fits;
      if (slot.hidden) {
        // Out of the list since the text was cleared: it no longer follows any line.
        fits = line == slot.line && !editor_.Marks().Contains(mark);
      } else {
        fits = editor_.Marks().Contains(mark) && mark->BookmarkIndex() == n && line >= 1 &&
               line <= std::max(count, 1) && (!exact || line == slot.line);
      }
      if (!fits) {
        ADD_FAILURE() << "bookmark " << n << " is on line " << line << ", expected "
                      << slot.line << (slot.hidden ? " (hidden)" : "") << "\n"
                      << Where();
      }
      slot.line = line;
    }
  }

  void Step() {
    const TextPoint caret = editor_.CaretPos();
    const bool selected = editor_.HasSelection();
    const bool normal = editor_.SelectionMode() == smNormal;
    const int line = caret.Line;
    const int c = caret.Char;
    const bool trims = editor_.Options().Contains(eoTrimTrailingSpaces);
    const bool trimsJoins = trims && editor_.Options().Contains(eoScrollPastEol);
    // A plain selection within the lines, whose removal is simple to state.
    const TextPoint first = editor_.SelectionFirst();
    const TextPoint last = editor_.SelectionLast();
    const bool plainSelection = selected && normal && Within(first) && Within(last);
    auto removeSelection = [&] {
      std::string& line = model_[std::size_t(first.Line - 1)];
      const std::string lastLine = model_[std::size_t(last.Line - 1)];
      const bool headEndedLine = first.Char - 1 >= int(line.size());
      line = StoredAt(first.Line, trimsJoins, line.substr(0, std::size_t(first.Char - 1)), {},
                      lastLine.substr(std::size_t(last.Char - 1)), headEndedLine);
      model_.erase(model_.begin() + first.Line, model_.begin() + last.Line);
      MarksDeleted(first.Line, last.Line - first.Line);
    };
    const bool inText = line <= int(model_.size());
    // Steps that change no line, or whose lines the model follows below, set this.
    marksModelled_ = false;
    auto linesKept = [&] { marksModelled_ = true; };

    switch (Pick(31)) {
      case 0:
      case 1:
      case 2:
      case 3: {  // typing
        const char ch = pools_.typed[Pick(pools_.typed.size())];
        Log(std::string("type '") + ch + "' at " + Describe(caret) +
            (editor_.InsertMode() ? "" : " overwriting"));
        const bool insert = editor_.InsertMode();
        Command(ecChar, ch);
        if (plainSelection) {
          removeSelection();
          std::string& s = model_[std::size_t(first.Line - 1)];
          // Trimming after the deletion may leave the line short of the caret: spaces fill
          // the gap as part of the new text.
          const std::size_t at = std::size_t(first.Char - 1);
          const std::size_t split = std::min(at, s.size());
          std::string middle(at - split, ' ');
          middle += ch;
          s = StoredAt(first.Line, trims, s.substr(0, split), middle, s.substr(split),
                       split == s.size());
          linesKept();
        } else if (!selected && inText && c <= int(model_[std::size_t(line - 1)].size())) {
          std::string& s = model_[std::size_t(line - 1)];
          const std::size_t at = std::size_t(c - 1);
          s = StoredAt(line, trims, s.substr(0, at), std::string(1, ch),
                       s.substr(insert ? at : at + 1), false);
          linesKept();
        } else {
          Resync();
        }
        break;
      }
      case 4: {
        Log("Backspace at " + Describe(caret) + (selected ? " with a selection" : ""));
        Command(ecDeleteLastChar);
        if (plainSelection) {
          removeSelection();
          linesKept();
        } else if (!selected && inText && c == 1 && line > 1) {
          model_[std::size_t(line - 2)] += model_[std::size_t(line - 1)];
          model_.erase(model_.begin() + (line - 1));
          MarksDeleted(line - 1, 1);
          linesKept();
        } else if (!selected && inText && c > 1 &&
                   c <= int(model_[std::size_t(line - 1)].size()) + 1 &&
                   !AllBlank(std::string_view(model_[std::size_t(line - 1)]).substr(
                       0, std::size_t(c - 1)))) {
          std::string& s = model_[std::size_t(line - 1)];
          s = StoredAt(line, trims, s.substr(0, std::size_t(c - 2)), {},
                       s.substr(std::size_t(c - 1)), false);
          linesKept();
        } else {
          Resync();
        }
        break;
      }
      case 5: {
        Log("Delete at " + Describe(caret) + (selected ? " with a selection" : ""));
        Command(ecDeleteChar);
        if (plainSelection) {
          removeSelection();
          linesKept();
        } else if (!selected && inText && c <= int(model_[std::size_t(line - 1)].size())) {
          std::string& s = model_[std::size_t(line - 1)];
          s = StoredAt(line, trims, s.substr(0, std::size_t(c - 1)), {}, s.substr(std::size_t(c)),
                       false);
          linesKept();
        } else if (!selected && inText && c == int(model_[std::size_t(line - 1)].size()) + 1 &&
                   line < int(model_.size())) {
          MarksDeleted(line, 1);  // the next line joins this one
          linesKept();
          Resync();
        } else {
          Resync();
        }
        break;
      }
      case 6: {
        static const TVelEditorCommand kDeletes[] = {ecDeleteWord, ecDeleteLastWord, ecDeleteBOL,
                                                     ecDeleteEOL, ecDeleteLine};
        const TVelEditorCommand command = kDeletes[Pick(std::size(kDeletes))];
        Log("delete command " + std::to_string(command) + " at " + Describe(caret));
        const int count = int(model_.size());
        Command(command);
        if (command == ecDeleteLine && count > 1 && !selected) {
          MarksDeleted(std::clamp(line, 1, count) - 1, 1);
          linesKept();
        } else if (command == ecDeleteEOL || command == ecDeleteBOL) {
          linesKept();
        }
        Resync();
        break;
      }
      case 7: {
        const TVelEditorCommand command = Chance(80) ? ecLineBreak : ecInsertLine;
        Log("line break command " + std::to_string(command) + " at " + Describe(caret));
        Command(command, '\r');
        if (!selected && inText) {
          // A break at the front of a line puts the new line above it.
          MarksInserted(c == 1 ? line : line + 1, 1);
          linesKept();
        }
        Resync();
        break;
      }
      case 8:
      case 9: {  // caret movement, by command or by placing
        static const TVelEditorCommand kMoves[] = {ecLeft,     ecRight,    ecUp,        ecDown,
                                                   ecWordLeft, ecWordRight, ecLineStart, ecLineEnd,
                                                   ecPageUp,   ecEditorBottom, ecMatchBracket};
        if (Chance(50)) {
          const TVelEditorCommand command = kMoves[Pick(std::size(kMoves))];
          Log("move " + std::to_string(command));
          Command(command);
        } else {
          const TextPoint p = RandomPoint();
          Log("caret to " + Describe(p));
          editor_.SetCaretPos(p);
        }
        linesKept();
        break;
      }
      case 10:
      case 11: {  // a selection in one of the three modes
        static const TVelSelectionMode kModes[] = {smNormal, smNormal, smLine, smColumn};
        const TVelSelectionMode mode = kModes[Pick(4)];
        editor_.SetSelectionMode(mode);
        if (Chance(50)) {
          static const TVelEditorCommand kSelects[] = {ecSelLeft,     ecSelRight,   ecSelUp,
                                                       ecSelDown,     ecSelWordLeft, ecSelWordRight,
                                                       ecSelLineEnd,  ecSelLineStart};
          const TVelEditorCommand command = kSelects[Pick(std::size(kSelects))];
          Log("mode " + std::to_string(int(mode)) + ", select " + std::to_string(command));
          Command(command);
        } else {
          const TextPoint a = RandomPoint();
          const TextPoint b = RandomPoint();
          Log("mode " + std::to_string(int(mode)) + ", select " + Describe(a) + ".." + Describe(b));
          editor_.PlaceCaretAndSelection(b, a, b);
        }
        linesKept();
        break;
      }
      case 12: {
        const char* text = pools_.pastes[Pick(pools_.pastes.size())];
        Log("replace selection at " + Describe(caret) + " by a text of " +
            std::to_string(std::string_view(text).size()) + " bytes");
        editor_.ReplaceSelection(text);
        Resync();
        break;
      }
      case 13: {
        Log("toggle insert mode");
        Command(ecToggleMode);
        linesKept();
        break;
      }
      case 14: {
        static const TVelEditorCommand kCases[] = {ecUpperCase, ecLowerCase, ecToggleCase,
                                                   ecTitleCase};
        const TVelEditorCommand command = kCases[Pick(4)];
        Log("case command " + std::to_string(command) + " at " + Describe(caret));
        Command(command);
        // A word, or a selection within one line, changes in place; a replaced run of lines
        // takes its marks along by the replacement's rules.
        if (command != ecToggleCase || !selected || (normal && first.Line == last.Line))
          linesKept();
        Resync();
        break;
      }
      case 15: {
        const char* text = pools_.composed[Pick(pools_.composed.size())];
        Log(std::string("composed \"") + text + "\" at " + Describe(caret));
        Command(ecImeStr, 0, const_cast<char*>(text));
        Resync();
        break;
      }
      case 16:
      case 17: {  // undo a few steps, then maybe redo them all: the text must come back,
                  // and the history's position with it, or a save there would be lost
        const int n = 1 + Pick(4);
        const Lines before = fixture_.Text();
        const std::int32_t positionBefore = editor_.UndoPosition();
        Log("undo " + std::to_string(n));
        int undone = 0;
        for (; undone < n && editor_.UndoAvailable(); ++undone) {
          Command(ecUndo);
          Log("undone");
        }
        if (undone > 0 && Chance(50)) {
          Log("redo " + std::to_string(undone));
          // A short history drops records off its far end, parts of steps among them.
          const bool whole =
              !editor_.UndoList().RecordsDropped() && !editor_.RedoList().RecordsDropped();
          for (int i = 0; i < undone; ++i) {
            Command(ecRedo);
            Log("redone");
          }
          if (whole && fixture_.Text() != before) {
            ADD_FAILURE() << "undo then redo of " << undone << " steps changed the text\n"
                          << Where() << "before:\n" << Joined(before) << "\nafter:\n"
                          << Joined(fixture_.Text());
          } else if (whole && editor_.UndoPosition() != positionBefore) {
            ADD_FAILURE() << "undo then redo of " << undone << " steps moved the history from "
                          << positionBefore << " to " << editor_.UndoPosition() << "\n"
                          << Where();
          }
        }
        Resync();
        break;
      }
      case 18: {
        const int n = 1 + Pick(3);
        Log("redo " + std::to_string(n));
        for (int i = 0; i < n; ++i) Command(ecRedo);
        Resync();
        break;
      }
      case 20: {  // cut or copy in the selection's mode
        const bool cut = Chance(50);
        Log(std::string(cut ? "cut" : "copy") + " in mode " +
            std::to_string(int(editor_.SelectionMode())));
        Command(cut ? ecCut : ecCopy);
        Resync();
        break;
      }
      case 21:
      case 22: {  // paste: the editor's own copy, a block, or another program's plain text
        THeadlessClipboard& clipboard = fixture_.clipboard;
        const int source = Pick(4);
        std::string text;
        if (source == 1) {
          const int mode = Chance(95) ? Pick(3) : 7;  // now and then a mode no editor writes
          text = std::string(1, char(mode));
          text += Chance(50) ? std::string(pools_.blocks[Pick(pools_.blocks.size())])
                             : std::string(pools_.pastes[Pick(pools_.pastes.size())]);
          text += '\0';
          clipboard.Put(BlockClipboardFormat, text);
        } else if (source >= 2) {
          text = pools_.pastes[Pick(pools_.pastes.size())];
          // Other programs end lines with LF, now and then with CR.
          const char lineEnd = Chance(80) ? '\n' : '\r';
          std::string plain;
          for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            plain += text[i] == '\n' ? lineEnd : text[i];
          }
          text = plain;
          if (source == 3) clipboard.PutSelection(text);
          else clipboard.Put(CF_TEXT, text);
        }
        if (source == 3) {
          const TextPoint p = RandomPoint();
          const TPoint at = editor_.TextPointToPixel(p);
          Log("middle click at " + Describe(p) + " with " + std::to_string(text.size()) +
              " bytes");
          editor_.PastePrimarySelection(at.X + 1, at.Y + 1);
        } else {
          Log("paste from source " + std::to_string(source) + " in mode " +
              std::to_string(int(editor_.SelectionMode())) + " at " + Describe(caret) +
              (selected ? " over a selection" : ""));
          Command(ecPaste);
        }
        Resync();
        break;
      }
      case 23:
      case 24: {  // the mouse: clicks, Shift+clicks, drags and double clicks
        if (Chance(20)) {
          static const TVelSelectionMode kModes[] = {smNormal, smNormal, smLine, smColumn};
          editor_.SetSelectionMode(kModes[Pick(4)]);
        }
        const TextPoint a = RandomPoint();
        const TextPoint b = RandomPoint();
        // The press's line is brought on screen, as a user sees what they click.
        editor_.SetTopLine(std::max(1, a.Line - 3));
        const TPoint pa = Pixel(a);
        const TPoint pb = Pixel(b);
        HeadlessWindowHost& host = fixture_.Host();
        const int kind = Pick(4);
        Log("mouse gesture " + std::to_string(kind) + " from " + Describe(a) + " to " +
            Describe(b) + " in mode " + std::to_string(int(editor_.SelectionMode())));
        host.Cursor = pa;
        if (kind == 3) {
          editor_.MouseDown(mbLeft, ssLeft, pa.X, pa.Y);
          editor_.MouseUp(mbLeft, 0, pa.X, pa.Y);
          editor_.MouseDown(mbLeft, ssLeft | ssDouble, pa.X, pa.Y);
          editor_.DblClick();
          editor_.MouseUp(mbLeft, 0, pa.X, pa.Y);
          break;
        }
        editor_.MouseDown(mbLeft, ssLeft | (kind == 1 ? ssShift : 0), pa.X, pa.Y);
        if (kind == 2) {
          host.Cursor = pb;
          editor_.MouseMove(ssLeft, pb.X, pb.Y);
          if (editor_.ScrollTimer().Enabled()) editor_.DragScrollStep();
        }
        const TPoint up = kind == 2 ? pb : pa;
        editor_.MouseUp(mbLeft, 0, up.X, up.Y);
        break;
      }
      case 25: {  // drag-and-drop: within the editor, from elsewhere, or away to another editor
        const TextPoint d = RandomPoint();
        editor_.SetTopLine(std::max(1, d.Line - 3));
        const TPoint p = Pixel(d);
        const int kind = Pick(3);
        if (kind == 0) {
          const TShiftState shift = Chance(30) ? ssCtrl : 0;
          Log("drop of the selection at " + Describe(d) + (shift ? " copying" : " moving"));
          editor_.DragDrop(true, {}, shift, p.X, p.Y);
        } else if (kind == 1) {
          const std::string text = Chance(50)
                                       ? std::string(pools_.blocks[Pick(pools_.blocks.size())])
                                       : std::string(pools_.pastes[Pick(pools_.pastes.size())]);
          Log("drop of " + std::to_string(text.size()) + " bytes from elsewhere at " +
              Describe(d));
          // As plain text, or as another editor's block in one of the three modes.
          editor_.DragDrop(false, text, Chance(50) ? ssShift : 0, p.X, p.Y, Pick(4) - 1);
        } else {
          Log("selection moved away to another editor");
          editor_.EndDrag(deMove, false);
        }
        Resync();
        break;
      }
      case 26:
      case 27: {  // Tab, Shift+Tab and block indentation, under the run's tab options
        static const TVelEditorCommand kTabs[] = {ecTab, ecTab, ecShiftTab, ecShiftTab,
                                                  ecBlockIndent, ecBlockUnindent};
        const TVelEditorCommand command = kTabs[Pick(std::size(kTabs))];
        const TVelEditorOptions options = editor_.Options();
        Log("tab command " + std::to_string(command) + " at " + Describe(caret) +
            (selected ? " with a selection" : "") + " in mode " +
            std::to_string(int(editor_.SelectionMode())) + ", options" +
            (options.Contains(eoTabIndent) ? " tab-indent" : "") +
            (options.Contains(eoSmartTabs) ? " smart" : "") +
            (options.Contains(eoTabsToSpaces) ? " spaces" : ""));
        const bool blockCommand = options.Contains(eoTabIndent) && editor_.SelectionSpansLines();
        Command(command);
        if (command != ecTab || !selected || blockCommand) linesKept();
        Resync();
        break;
      }
      case 29: {  // find, replace and Replace All, plain or by a regular expression
        struct Search {
          const char* text;
          TSearchOptions options;
          const char* replacement;
        };
        static const Search kSearches[] = {
            {"a", {true, false, false}, "bb"},       {"select", {}, "x"},
            {"'", {true, false, false}, "''"},       {"q", {false, true, false}, ""},
            {"([a-z]+)\\s", {false, false, true}, "$1\t"},
            {"x*", {false, false, true}, "-"},      {"\\*/|/\\*", {true, false, true}, "$0$0"},
        };
        const Search& s = kSearches[Pick(std::size(kSearches))];
        editor_.Search().SetText(s.text, s.options);
        editor_.Search().SetReplacement(s.replacement);
        static const TVelEditorCommand kCommands[] = {ecFindNext, ecFindPrevious, ecReplaceNext,
                                                      ecReplaceAll};
        const TVelEditorCommand command = kCommands[Pick(4)];
        Log("search \"" + std::string(s.text) + "\" command " + std::to_string(command) +
            " at " + Describe(caret));
        const Lines before = fixture_.Text();
        Command(command);
        // Replace All changes lines in place: the marks stay. A plain match with case is
        // replaced as a reference would do it, left to right.
        if (command == ecReplaceAll) {
          linesKept();
          if (!s.options.RegularExpression && s.options.MatchCase &&
              !editor_.GetReadOnly()) {
            Lines expected = before;
            const std::string_view find = s.text;
            for (std::string& text : expected) {
              std::string out;
              std::size_t from = 0;
              for (std::size_t at; (at = text.find(find, from)) != std::string::npos;
                   from = at + find.size())
                out.append(text, from, at - from).append(s.replacement);
              text = out.append(text, from);
            }
            if (fixture_.Text() != expected)
              ADD_FAILURE() << "Replace All of \"" << s.text << "\" gave\n"
                            << Joined(fixture_.Text()) << "\nexpected\n" << Joined(expected)
                            << "\n" << Where();
          }
        } else if (command != ecReplaceNext) {
          linesKept();
        }
        Resync();
        break;
      }
      case 30: {  // the line comment toggle, and zoom now and then
        if (Chance(20)) {
          const TVelEditorCommand zoom = Chance(50) ? ecZoomIn : Chance(50) ? ecZoomOut : ecZoomReset;
          Log("zoom command " + std::to_string(zoom));
          Command(zoom);
          linesKept();
          break;
        }
        if (Chance(25)) {
          // The case of words: the same bytes but for ASCII letters' case.
          const TVelEditorCommand command =
              Chance(40) ? ecUpperKeywords : Chance(50) ? ecLowerKeywords : ecLowerIdentifiers;
          Log("case command " + std::to_string(command) + (selected ? " with a selection" : ""));
          const Lines before = fixture_.Text();
          Command(command);
          const Lines after = fixture_.Text();
          ASSERT_EQ(after.size(), before.size()) << Where();
          for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE(EqualIgnoringAsciiCase(after[i], before[i])) << "line " << i << Where();
          linesKept();
          Resync();
          break;
        }
        Log("toggle comment at " + Describe(caret) + (selected ? " with a selection" : "") +
            " in mode " + std::to_string(int(editor_.SelectionMode())));
        Command(ecToggleComment);
        linesKept();
        Resync();
        break;
      }
      case 28: {  // bookmarks: set, toggle, move or jump
        const int n = Pick(10);
        Slot& slot = slots_[std::size_t(n)];
        const int count = int(fixture_.Text().size());
        if (Chance(60)) {
          // The key captures the caret; now and then the data names another point.
          TextPoint at = Chance(70) ? caret : RandomPoint();
          Log("set bookmark " + std::to_string(n) + " at " + Describe(at));
          if (slot.set && slot.line == at.Line)
            slot = {};
          else if (at.Line >= 1 && at.Line <= std::max(count, 1))
            slot = {true, false, at.Line};
          else
            slot = {};
          Command(TVelEditorCommand(ecSetMarker0 + n), 0, &at);
          linesKept();
        } else {
          Log("go to bookmark " + std::to_string(n));
          Command(TVelEditorCommand(ecGotoMarker0 + n));
          linesKept();
          if (slot.set && slot.line <= count &&
              (editor_.CaretPos().Line != slot.line || editor_.HasSelection())) {
            ADD_FAILURE() << "going to bookmark " << n << " on line " << slot.line
                          << " left the caret at " << Describe(editor_.CaretPos())
                          << (editor_.HasSelection() ? " with a selection" : "") << "\n"
                          << Where();
          }
        }
        break;
      }
      default: {
        if (Chance(3)) {  // rare: it forgets the history, so the run starts over from here
          Log("clear all");
          for (Slot& slot : slots_) slot.hidden = slot.set;
          Command(ecClearAll);
          original_ = fixture_.Text();
          originalBreaks_ = fixture_.Breaks();
          Resync();
          Loaded();
        } else {
          Log("nothing");
        }
        break;
      }
    }
  }

  // Display cells before a byte, walked from the line's start.
  int CellsBefore(std::string_view line, int bytes) const {
    const TCodePage& cp = ActiveCodePage();
    const int tab = editor_.TabWidth();
    int cells = 0;
    std::size_t i = 0;
    while (int(i) < bytes && i < line.size()) {
      if (line[i] == '\t') {
        cells += tab - cells % tab;
        ++i;
      } else {
        cells += cp.CharCells(line, i);
        i += std::size_t(std::max(cp.CharLength(line, i), 1));
      }
    }
    return cells + std::max(0, bytes - int(i));
  }

  // Columns and cells convert as a walk from each line's start says, also where marks along
  // long lines shorten the walk, and the store's display lengths hold.
  bool CheckColumns() {
    const TVelEditStringList& lines = editor_.Lines();
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string_view line = lines.Get(i);
      const int size = int(line.size());
      for (int bytes : {size, size / 2, size / 3, size + 2}) {
        const int expected = CellsBefore(line, bytes) + 1;
        const int shown = editor_.TextToDisplay({bytes + 1, i + 1}).Column;
        // Inside a character the walk stops after it; only character starts are compared.
        if (bytes < size && CellsBefore(line, bytes) != CellsBefore(line, bytes + 1) - 1 &&
            ActiveCodePage().GetKind() == TCodePage::Kind::Utf8)
          continue;
        if (shown != expected) {
          ADD_FAILURE() << "byte " << bytes << " of line " << i + 1 << " shows at column "
                        << shown << ", a walk gives " << expected << "\n" << Where();
          return false;
        }
        const int back = editor_.DisplayToText({expected, i + 1}).Char;
        if (bytes <= size && CellsBefore(line, back - 1) + 1 != expected &&
            line.find('\t') == std::string_view::npos) {
          ADD_FAILURE() << "column " << expected << " of line " << i + 1 << " gives byte "
                        << back - 1 << " for " << bytes << "\n" << Where();
          return false;
        }
      }
      if (lines.KnownWithoutTabs(i) && line.find('\t') != std::string_view::npos) {
        ADD_FAILURE() << "line " << i + 1 << " is taken to hold no tab\n" << Where();
        return false;
      }
    }
    // The longest line, where the store kept it through the edits, is a fresh store's.
    if (lines.LongestLineIndex() >= 0) {
      TVelEditStringList fresh;
      for (int i = 0; i < lines.Count(); ++i) fresh.Add(lines.Get(i));
      fresh.SetStoreTabWidth(lines.StoreTabWidth());
      const int kept = editor_.Lines().LongestLineLength();
      if (kept != fresh.LongestLineLength()) {
        ADD_FAILURE() << "the longest line is kept as " << kept
                      << " cells, it has " << fresh.LongestLineLength() << "\n" << Where();
        return false;
      }
    }
    return true;
  }

  bool Check() {
    // Where characters take several bytes the caret's column says less about the edit.
    FollowMarks(marksModelled_ && pools_.modelled);
    if (::testing::Test::HasFailure()) return false;
    const Lines text = fixture_.Text();
    if (text != model_) {
      ADD_FAILURE() << "the text differs from the reference\n"
                    << Where() << "expected:\n" << Joined(model_) << "\nactual:\n" << Joined(text);
      return false;
    }
    if (!pools_.modelled) {
      for (const std::string& line : text) {
        if (!WholeUtf8(line)) {
          ADD_FAILURE() << "a character was cut: \"" << line << "\"\n" << Where();
          return false;
        }
      }
    }
    const int count = int(text.size());
    // An empty text clamps selection points to line 0; the caret stays on line 1.
    auto inRange = [&](TextPoint p, bool caret) {
      const int lowest = count == 0 && !caret ? 0 : 1;
      return p.Line >= lowest && p.Line <= std::max(count, 1) && p.Char >= 1 &&
             p.Char <= editor_.MaxLeftChar() + 1;
    };
    if (!inRange(editor_.CaretPos(), true) || !inRange(editor_.SelectionBegin(), false) ||
        !inRange(editor_.SelectionEnd(), false)) {
      {
        ADD_FAILURE() << "caret " << Describe(editor_.CaretPos()) << " or selection "
                      << Describe(editor_.SelectionBegin()) << ".."
                      << Describe(editor_.SelectionEnd()) << " outside the text of " << count
                      << " lines\n"
                      << Where();
        return false;
      }
    }
    // The status line follows every step with small counting budgets; its counts must be
    // what counting afresh gives.
    status_.Update(editor_);
    if (step_ % 4 == 0) {
      while (!status_.CountSome(editor_)) {
      }
      TStatusLine fresh;
      fresh.Update(editor_);
      while (!fresh.CountSome(editor_)) {
      }
      if (status_.Texts() != fresh.Texts()) {
        ADD_FAILURE() << "the status line says \"" << status_.Texts().Selection << "\", "
                      << status_.Texts().LineBreaks << " where counting afresh gives \""
                      << fresh.Texts().Selection << "\", " << fresh.Texts().LineBreaks << "\n"
                      << Where();
        return false;
      }
      const TVelEditStringList& lines = editor_.Lines();
      int tally[3] = {};
      for (int i = 0; i < lines.Count(); ++i) ++tally[int(lines.LineBreak(i))];
      for (TVelLineBreakStyle style : {lbsCrLf, lbsLf, lbsCr}) {
        if (lines.LineBreakCount(style) != tally[int(style)]) {
          ADD_FAILURE() << "the count of breaks of kind " << int(style) << " is "
                        << lines.LineBreakCount(style) << ", the lines have " << tally[int(style)]
                        << "\n" << Where();
          return false;
        }
      }
    }
    if (step_ % 4 == 0 && !CheckColumns()) return false;
    if (step_ % 4 == 0) {
      const std::vector<std::int32_t> stored = fixture_.StoredStates();
      const std::vector<std::int32_t> scanned = fixture_.FreshStates();
      if (stored != scanned) {
        ADD_FAILURE() << "stored colouring states differ from a fresh scan\n" << Where();
        return false;
      }
    }
    return true;
  }

  // Steps still undone at the end are redone first (redo runs may merge with them by
  // reason), so that the redo history holds exactly what undoing everything puts there.
  bool CheckUndoRedoAll() {
    for (int guard = 0; editor_.RedoAvailable() && guard < 1000000; ++guard) {
      editor_.PerformRedo();
      if (trace_) Log("redone (finishing the run)");
    }
    const Lines final = fixture_.Text();
    const std::string finalBreaks = fixture_.Breaks();
    for (int guard = 0; editor_.UndoAvailable() && guard < 1000000; ++guard) {
      editor_.PerformUndo();
      if (trace_) Log("undone (undoing everything)");
    }
    if (fixture_.Text() == original_ && fixture_.Breaks() != originalBreaks_) {
      ADD_FAILURE() << "undoing everything did not restore the line breaks\n"
                    << Where() << "original: " << originalBreaks_
                    << "\nafter undo: " << fixture_.Breaks();
      return false;
    }
    if (fixture_.Text() != original_) {
      ADD_FAILURE() << "undoing everything did not restore the original\n"
                    << Where() << "original:\n" << Joined(original_) << "\nafter undo:\n"
                    << Joined(fixture_.Text());
      return false;
    }
    for (int guard = 0; editor_.RedoAvailable() && guard < 1000000; ++guard) {
      editor_.PerformRedo();
      if (trace_) Log("redone (redoing everything)");
    }
    if (fixture_.Text() == final && fixture_.Breaks() != finalBreaks) {
      ADD_FAILURE() << "redoing everything did not restore the line breaks\n"
                    << Where() << "final: " << finalBreaks << "\nafter redo: " << fixture_.Breaks();
      return false;
    }
    if (fixture_.Text() != final) {
      ADD_FAILURE() << "redoing everything did not restore the final text\n"
                    << Where() << "final:\n" << Joined(final) << "\nafter redo:\n"
                    << Joined(fixture_.Text());
      return false;
    }
    return true;
  }

  RandomEditor& fixture_;
  TVelEdit& editor_;
  std::uint32_t seed_;
  std::mt19937 random_;
  std::mt19937 saves_;
  // The save point: the bytes saved, the history's position then, and the text (its hash)
  // each position was seen with.
  std::string savedBytes_;
  std::int32_t savedPosition_ = 0;
  std::unordered_map<std::int32_t, std::size_t> seenAt_;
  Lines original_;
  std::string originalBreaks_;
  Lines model_;
  // The bookmarks as the commands set them; their lines follow the text's changes.
  struct Slot {
    bool set = false;
    bool hidden = false;  // cleared away with the text, still in its slot
    int line = 0;
  };
  std::array<Slot, TCustomVelEdit::kBookmarkCount> slots_{};
  bool marksModelled_ = false;  // the step moved the model's marks itself
  int step_ = 0;
  std::deque<std::string> recent_;
  const Pools& pools_;
  const bool trace_ = EnvNumber("VELMORA_RANDOM_TRACE", 0) != 0;
};


// Runs `total` operations (VELMORA_RANDOM_OPS overrides it) in runs of one seed each.
void RunSeeds(RandomEditor& fixture, TVelEdit& editor, const Pools& pools, long total,
              const char* what) {
  const int stepsPerRun = int(EnvNumber("VELMORA_RANDOM_STEPS", 2000));
  total = EnvNumber("VELMORA_RANDOM_OPS", total);
  const long only = EnvNumber("VELMORA_RANDOM_SEED", 0);
  const std::uint32_t firstSeed = only ? std::uint32_t(only) : 1;
  const long runs = only ? 1 : std::max(1L, total / stepsPerRun);
  std::cout << what << ": seeds " << firstSeed << ".." << firstSeed + runs - 1 << ", "
            << runs * stepsPerRun << " operations\n";
  for (long i = 0; i < runs; ++i) {
    EditingRun run(fixture, editor, firstSeed + std::uint32_t(i), pools);
    if (!run.Go(stepsPerRun)) break;
  }
}

TEST_F(RandomEditor, SeededRunsKeepTextHistoryAndStates) {
  RunSeeds(*this, editor, kSingleBytePools, 1000000, "random editing");
}

TEST_F(RandomEditor, SeededRunsInUtf8NeverCutACharacter) {
  TCodePageScope utf8{TCodePage::Utf8()};
  RunSeeds(*this, editor, kUtf8Pools, 200000, "random editing in UTF-8");
}

// Every line of a few bytes takes the way of very long lines: marks every few bytes carry the
// columns and the colouring states, and must agree with walks and scans from the start.
TEST_F(RandomEditor, SeededRunsWithMarksAlongLines) {
  struct Scope {
    int minLength = TLongLines::minLength, step = TLongLines::step;
    ~Scope() {
      TLongLines::minLength = minLength;
      TLongLines::step = step;
      TVelEditStringList::SetLengthAsideFrom(UINT32_MAX);
    }
  } restore;
  TLongLines::minLength = 12;
  TLongLines::step = 5;
  // Lines of 12 bytes and more keep their length beside the records too.
  TVelEditStringList::SetLengthAsideFrom(12);
  RunSeeds(*this, editor, kSingleBytePools, 200000, "random editing with marks along lines");
  TCodePageScope utf8{TCodePage::Utf8()};
  RunSeeds(*this, editor, kUtf8Pools, 100000, "random editing with marks, in UTF-8");
}

}  // namespace
}  // namespace vel::test
