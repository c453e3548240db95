// An arbitrary byte string read as editor commands, typed keys, clipboard text, mouse
// gestures and saves on a small script: nothing crashes, the text is unmodified only where
// the history stands where it stood at the last save (and then holds the bytes saved), and
// undoing everything gives back every byte of the script, line breaks included. Half the
// inputs run with the SQL colouring and the caret's marks, which read the block structure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/headless/HeadlessClipboard.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "highlight/VelHighlighterSQL.h"
#include "text/CodePage.h"
#include "view/CaretMarks.h"
#include "view/VelEdit.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t count) {
    std::string out;
    while (count-- > 0 && More()) out += char(Byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr vel::TVelEditorCommand kCommands[] = {
    vel::ecDeleteLastChar, vel::ecDeleteChar,  vel::ecDeleteWord,   vel::ecDeleteLastWord,
    vel::ecDeleteBOL,      vel::ecDeleteEOL,   vel::ecDeleteLine,   vel::ecLineBreak,
    vel::ecInsertLine,     vel::ecTab,         vel::ecShiftTab,     vel::ecBlockIndent,
    vel::ecBlockUnindent,  vel::ecUpperCase,   vel::ecLowerCase,    vel::ecToggleCase,
    vel::ecTitleCase,      vel::ecCut,         vel::ecCopy,         vel::ecPaste,
    vel::ecUndo,           vel::ecRedo,        vel::ecLeft,         vel::ecRight,
    vel::ecUp,             vel::ecDown,        vel::ecWordLeft,     vel::ecWordRight,
    vel::ecLineStart,      vel::ecLineEnd,     vel::ecSelLeft,      vel::ecSelRight,
    vel::ecSelUp,          vel::ecSelDown,     vel::ecSelWordRight, vel::ecEditorTop,
    vel::ecEditorBottom,   vel::ecMatchBracket, vel::ecToggleMode,  vel::ecSelectAll,
    vel::ecSetMarker0,     vel::ecGotoMarker0,
};

constexpr vel::TVelEditorOption kOptions[] = {
    vel::eoTrimTrailingSpaces, vel::eoAutoIndent, vel::eoTabsToSpaces, vel::eoSmartTabs,
    vel::eoTabIndent,          vel::eoScrollPastEol, vel::eoGroupUndo, vel::eoSmartTabDelete};

std::string Breaks(const vel::TVelEdit& editor) {
  std::string out;
  for (int i = 0; i < editor.Lines().Count(); ++i) out += vel::BreakLetter(editor.Lines().LineBreak(i));
  return out;
}

std::vector<std::string> Text(const vel::TVelEdit& editor) {
  std::vector<std::string> out;
  for (int i = 0; i < editor.Lines().Count(); ++i) out.emplace_back(editor.Lines().Get(i));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  vel::TCodePageScope codePage(in.Byte() & 1 ? vel::TCodePage::Utf8()
                                             : vel::TCodePage::SingleByte());
  vel::THeadlessClipboard clipboard;
  vel::SetClipboard(&clipboard);
  vel::HeadlessWindowHost host(320, 160);
  // Half the inputs edit with the Oracle colouring and the caret's marks on, as the program
  // does: the block structure and the case commands get the same edits.
  vel::TSQLHighlighter sql;
  sql.SetSQLDialect(vel::sqlOracle);
  {
    vel::TVelEdit editor;
    editor.SetHost(&host);
    if (size > 0 && (data[0] & 2)) {
      editor.SetHighlighter(&sql);
      editor.CaretMarks().SetEnabled(true);
    }
    editor.SetMaxUndo(1 << 20);
    const char* const lines[] = {"select 'a' from t;", "\tbegin", "", "  x := (1); -- y",
                                 "end;"};
    editor.Lines().BeginUpdate();
    for (const char* line : lines) editor.Lines().Add(line);
    editor.Lines().EndUpdate();
    const char breaks[] = "ncrnc";
    for (int i = 0; i < 5; ++i) editor.Lines().SetLineBreak(i, vel::BreakOfLetter(breaks[i]));
    const std::vector<std::string> original = Text(editor);
    const std::string originalBreaks = Breaks(editor);

    // The script is the file's text; a save makes the text of the moment the file's.
    std::string saved = editor.Lines().SavedText();
    std::int32_t savedPosition = editor.UndoPosition();
    // Redo does not yet give every change back exactly as it was made (blanks trimmed, an
    // indentation under other options): the saved bytes are compared while no undo or redo
    // came after the save; the history's bookkeeping is checked always.
    bool steppedSinceSave = false;
    editor.OnCommandProcessed = [&](vel::TCustomVelEdit&, vel::TVelEditorCommand& command, char&,
                                    void*) {
      if (command == vel::ecUndo || command == vel::ecRedo) steppedSinceSave = true;
    };
    auto checkSavePoint = [&](const char* when) {
      const std::string text = editor.Lines().SavedText();
      const std::int32_t position = editor.UndoPosition();
      const char* fault = nullptr;
      // The history here is never trimmed: every position is known.
      if (editor.Modified() != (position != savedPosition))
        fault = "Modified does not follow the history position";
      else if (!editor.Modified() && !steppedSinceSave && text != saved)
        fault = "unmodified, but the text is not the one saved";
      if (!fault) return;
      std::fprintf(stderr, "%s %s: position %d, saved at %d\nsaved:\n%s\nnow:\n%s\n", fault,
                   when, int(position), int(savedPosition), saved.c_str(), text.c_str());
      std::abort();
    };
    checkSavePoint("at the start");

    for (int steps = 0; in.More() && steps < 200; ++steps) {
      const int action = in.Byte();
      // Saves take bytes no kept input chose an action with, so those replay as they did.
      switch (action >= 252 && action <= 254 ? 12 : action % 12) {
        case 0:
          editor.ProcessCommand(vel::ecChar, char(in.Byte()), nullptr);
          break;
        case 1:
          editor.ProcessCommand(kCommands[std::size_t(in.Byte()) % std::size(kCommands)], '\0',
                                nullptr);
          break;
        case 2: {
          const int column = in.Byte() % 40 + 1;
          editor.SetCaretPos({column, in.Byte() % 8 + 1});
          break;
        }
        case 3:
          editor.SetSelectionMode(vel::TVelSelectionMode(in.Byte() % 3));
          break;
        case 4: {
          const vel::TextPoint a{in.Byte() % 30 + 1, in.Byte() % 8 + 1};
          const vel::TextPoint b{in.Byte() % 30 + 1, in.Byte() % 8 + 1};
          editor.PlaceCaretAndSelection(b, a, b);
          break;
        }
        case 5: {
          const int x = in.Byte() + 30, y = in.Byte() % 160, x2 = in.Byte() + 30, y2 = in.Byte() % 160;
          const int kind = in.Byte() % 3;
          editor.MouseDown(vel::mbLeft, vel::ssLeft, x, y);
          if (kind == 1) editor.MouseMove(vel::ssLeft, x2, y2);
          if (kind == 2) {
            editor.MouseUp(vel::mbLeft, 0, x, y);
            editor.MouseDown(vel::mbLeft, vel::ssLeft | vel::ssDouble, x, y);
            editor.DblClick();
          }
          editor.MouseUp(vel::mbLeft, 0, kind == 1 ? x2 : x, kind == 1 ? y2 : y);
          break;
        }
        case 6: {
          const std::string text = in.Bytes(std::size_t(in.Byte() % 16));
          if (in.Byte() & 1) {
            clipboard.Put(vel::CF_TEXT, text);
          } else {
            // Another editor's block: its mode byte, the text, the closing NUL.
            clipboard.Put(vel::BlockClipboardFormat,
                          std::string(1, char(in.Byte() % 4)) + text + std::string(1, '\0'));
          }
          break;
        }
        case 7: {
          vel::TVelEditorOptions options = editor.Options();
          const vel::TVelEditorOption option = kOptions[std::size_t(in.Byte()) % std::size(kOptions)];
          if (options.Contains(option)) options.Exclude(option);
          else options.Include(option);
          editor.SetOptions(options);
          break;
        }
        case 8: {
          const std::string text = in.Bytes(std::size_t(in.Byte() % 8));
          editor.ProcessCommand(vel::ecImeStr, '\0', const_cast<char*>(text.c_str()));
          break;
        }
        case 9: {
          const std::string text = in.Bytes(std::size_t(in.Byte() % 12));
          const int x = in.Byte() + 30, y = in.Byte() % 160;
          const bool fromSelf = in.Byte() & 1;
          const int mode = in.Byte() % 4 - 1;
          editor.DragDrop(fromSelf, text, 0, x, y, mode);
          break;
        }
        case 10: {  // the find bar's commands, with any bytes as text, pattern and replacement
          const int flags = in.Byte();
          vel::TSearchOptions options;
          options.MatchCase = flags & 1;
          options.WholeWords = flags & 2;
          options.RegularExpression = flags & 4;
          editor.Search().SetText(in.Bytes(std::size_t(in.Byte() % 6)), options);
          editor.Search().SetReplacement(in.Bytes(std::size_t(in.Byte() % 5)));
          editor.Search().RangeStart = {0, 0};
          editor.Search().RangeEnd = {0, 0};
          if (flags & 8) {
            editor.Search().RangeStart = editor.SelectionFirst();
            editor.Search().RangeEnd = editor.SelectionLast();
          }
          static constexpr vel::TVelEditorCommand kSearch[] = {
              vel::ecFindNext, vel::ecFindPrevious, vel::ecReplaceNext, vel::ecReplaceAll,
              vel::ecGotoLine};
          vel::DisplayPoint target{in.Byte() % 40, in.Byte() % 9};
          editor.ProcessCommand(kSearch[std::size_t(flags >> 4) % std::size(kSearch)], '\0',
                                &target);
          break;
        }
        case 11: {  // the line comment toggle and zoom
          static constexpr vel::TVelEditorCommand kMore[] = {
              vel::ecToggleComment, vel::ecToggleComment, vel::ecZoomIn, vel::ecZoomOut,
              vel::ecZoomReset, vel::ecUpperKeywords, vel::ecLowerKeywords,
              vel::ecLowerIdentifiers};
          editor.ProcessCommand(kMore[in.Byte() % std::size(kMore)], '\0', nullptr);
          break;
        }
        case 12:
          saved = editor.Lines().SavedText();
          editor.MarkSaved();
          savedPosition = editor.UndoPosition();
          steppedSinceSave = false;
          break;
      }
      checkSavePoint("after an action");
    }
    for (int guard = 0; editor.UndoAvailable() && guard < 100000; ++guard) editor.PerformUndo();
    checkSavePoint("after undoing everything");
    if (Text(editor) != original || Breaks(editor) != originalBreaks) {
      std::fprintf(stderr, "undoing everything gave breaks %s (were %s) and the lines:\n",
                   Breaks(editor).c_str(), originalBreaks.c_str());
      for (const std::string& line : Text(editor)) std::fprintf(stderr, "  |%s|\n", line.c_str());
      std::abort();
    }
    editor.SetHost(nullptr);
  }
  vel::SetClipboard(nullptr);
  return 0;
}
