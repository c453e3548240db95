// The cost of one keystroke, from the command to the repainted screen, in the middle of a
// generated Oracle script of 1 MB and of a large size (VELMORA_BENCH_MB, default 100): typing a
// character, Backspace, Enter in the middle of a line, and undoing a paste of ten lines. The
// 1 MB figure is the floor the large one is measured against: the aim is the same cost
// whatever the length of the text. Shift+Up with everything from the top selected shows that
// the status line's count of the selection follows the moving end only. Every case runs with
// the recovery journal off and on: its record of each change costs the keystroke little.
//
// Each timed keystroke is followed, outside the timing, by its inverse (Undo, or for the undo
// case the paste again), so the text, the caret and the histories stay as they were and every
// keystroke does the same work.
//
// The program shows marks that follow the caret (its line, the bracket and block keyword at it
// and their partners, the word under it); each case without the journal also runs with them
// off: they cost the keystroke little.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchScript.h"
#include "app/Main.h"
#include "platform/StateFolder.h"
#include "editor/VelEditKeyCmds.h"
#include "platform/headless/HeadlessWindowHost.h"
#include "platform/headless/RecordingCanvas.h"
#include "recovery/RecoveryJournal.h"
#include "view/CaretMarks.h"
#include "view/VelEdit.h"

namespace {

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Seconds;

// A window of a usual size on a desktop screen.
constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 700;

// The caret line: the second line of the first PL/SQL block after the middle of the text. The
// generator repeats the block at every size, so the keystrokes edit the same line, and the
// block's twenty lines below it fill most of the screen under the caret the same way too.
constexpr std::string_view kBlockStart = "DECLARE";
constexpr std::string_view kCaretLineText = "  v_count  NUMBER := 0;";

// Ten lines of a paste: a query, as the clipboard gives it (CR LF between lines).
const std::string& PastedText() {
  static const std::string text =
      "SELECT o.order_id, o.customer_id, SUM(i.amount) AS total\r\n"
      "  FROM orders o\r\n"
      "  JOIN order_items i ON i.order_id = o.order_id  -- items of the order\r\n"
      " WHERE o.status = 'NEW'\r\n"
      "   AND o.created_at >= TO_DATE('2024-01-01', 'YYYY-MM-DD')\r\n"
      "   /* only the open\r\n"
      "      orders */\r\n"
      " GROUP BY o.order_id, o.customer_id\r\n"
      "HAVING SUM(i.amount) > 1000\r\n"
      " ORDER BY total DESC;\r\n";
  return text;
}

// The main window's editor as the program sets it up (stored form: Oracle highlighter, fonts,
// gutter, keys), in a focused headless window, with a script loaded from a file, the caret in
// the middle of the caret line, scrolled to the middle of the screen and painted once.
class KeystrokeScene {
 public:
  // The caret in the middle of the caret line of a generated script, or at the end of its
  // second line when `atEndOfSecondLine` (the long-line scripts).
  KeystrokeScene(const std::string& path, bool atEndOfSecondLine)
      : host_(kClientWidth, kClientHeight) {
    vel::TVelEdit& editor = Editor();
    editor.SetHost(&host_);
    host_.SetFocused(true);
    editor.WMSetFocus();
    editor.Lines().LoadFromFile(path);
    lineCount_ = editor.Lines().Count();
    if (atEndOfSecondLine) {
      caretLineText_ = editor.Lines().Get(1);
      caret_ = {int(caretLineText_.size()) + 1, 2};
    } else {
      caretLineText_ = kCaretLineText;
      caret_ = {int(kCaretLineText.size()) / 2 + 1, FindCaretLine()};
    }
    editor.SetCaretPos(caret_);
    editor.EnsureCaretVisible(true);
    topLine_ = editor.TopLine();
    // The first paint works out the colouring states down to the screen, as showing it does.
    PaintRect({0, 0, kClientWidth, kClientHeight});
    ForgetRecords();
  }
  ~KeystrokeScene() {
    journal_.reset();
    Editor().SetHost(nullptr);
  }
  KeystrokeScene(const KeystrokeScene&) = delete;
  KeystrokeScene& operator=(const KeystrokeScene&) = delete;

  vel::TVelEdit& Editor() { return form_.txtEditor(); }
  int CaretLine() const { return caret_.Line; }
  int LineCount() const { return lineCount_; }

  // Brings the caret back to its place without a selection (after a paste moved it).
  void PlaceCaret() { Editor().PlaceCaretAndSelection(caret_, caret_, caret_); }

  // Paints what the editor invalidated since the last paint, as the window's paint event
  // would: the bounding rectangle of the invalidated area, or the whole client after a scroll.
  void PaintInvalidated() {
    vel::TRect rect = Editor().PendingInvalidRect();
    for (const vel::TRect& r : host_.Invalidated) rect = Union(rect, r);
    if (!host_.Scrolled.empty()) rect = {0, 0, kClientWidth, kClientHeight};
    if (!rect.IsEmpty()) PaintRect(rect);
  }

  // Drops what the host and the canvas recorded, so the records stay small.
  void ForgetRecords() {
    host_.ClearRecords();
    host_.CaretCalls.clear();
    host_.Cursors.clear();
    canvas_.Clear();
  }

  // True when the text, the caret and the view are as the scene set them up.
  bool Unchanged() {
    vel::TVelEdit& editor = Editor();
    return editor.Lines().Count() == lineCount_ &&
           editor.Lines().Get(caret_.Line - 1) == caretLineText_ &&
           editor.CaretPos().Line == caret_.Line && editor.CaretPos().Char == caret_.Char &&
           editor.TopLine() == topLine_ && !editor.HasSelection();
  }

  // The line count, the caret line's text and the status line's selection.
  std::string Fingerprint() {
    vel::TVelEdit& editor = Editor();
    return std::to_string(editor.Lines().Count()) + ":" +
           std::string(editor.Lines().Get(caret_.Line - 1)) + ":" +
           form_.StatusLine().Texts().Selection;
  }
  const vel::TextPoint& Caret() const { return caret_; }

  std::size_t PaintedCalls() const { return canvas_.Calls().size(); }

  // One phase of the caret's blink: the window repaints the caret's cell.
  void PaintCaretCell() {
    const vel::TPoint at = host_.CaretPos;
    PaintRect({at.X, at.Y, at.X + std::max(host_.CaretSize.cx, 1),
               at.Y + std::max(host_.CaretSize.cy, 1)});
  }

  // The journal watches the text, or does not; made at first, its copy of the loaded text
  // written before any timing.
  void Journal(bool on, const std::string& folder) {
    if (on && !journal_) {
      journal_ = std::make_unique<vel::TRecoveryJournal>(Editor().Lines(), folder,
                                                         "/bench/" + std::to_string(lineCount_),
                                                         vel::TFileIdentity{}, 0);
      Editor().ProcessCommand(vel::ecChar, 'x', nullptr);
      Editor().ProcessCommand(vel::ecUndo, '\0', nullptr);
      journal_->WaitForBase();
      PlaceCaret();
      PaintInvalidated();
      ForgetRecords();
    }
    Editor().Lines().SetObserver(on ? journal_.get() : nullptr);
  }

 private:
  static vel::TRect Union(const vel::TRect& a, const vel::TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
  }

  void PaintRect(const vel::TRect& rect) { Editor().Paint(canvas_, rect); }

  // 1-based line of the caret line of the first block from the middle on.
  int FindCaretLine() {
    const vel::TVelEditStringList& lines = Editor().Lines();
    for (int i = lineCount_ / 2; i + 1 < lineCount_; ++i)
      if (lines.Get(i) == kBlockStart && lines.Get(i + 1) == kCaretLineText) return i + 2;
    std::fprintf(stderr, "no PL/SQL block after the middle of the script\n");
    std::exit(1);
  }

  vel::HeadlessWindowHost host_;
  vel::TFrmMain form_;
  std::unique_ptr<vel::TRecoveryJournal> journal_;
  vel::RecordingCanvas canvas_;
  vel::TextPoint caret_;
  std::string caretLineText_;
  int topLine_ = 1;
  int lineCount_ = 0;
};

// The scripts and their loaded scenes, by size in bytes and kind; made once, shared by the
// cases.
struct Script {
  std::string path;
  std::unique_ptr<KeystrokeScene> scene;
};
std::map<std::pair<std::size_t, bool>, Script> g_scripts;

// A script whose second line is one statement after another for `bytes` bytes, without a break.
void GenerateLongLine(const std::string& path, std::size_t bytes) {
  static constexpr std::string_view kStatement =
      "INSERT INTO t_log (id, msg) VALUES (42, 'it''s done'); ";
  std::string line;
  line.reserve(bytes);
  while (line.size() < bytes)
    line.append(kStatement.substr(0, std::min(kStatement.size(), bytes - line.size())));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputs("-- one very long line\n", file);
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputs("\nSELECT 1 FROM dual;\n", file);
  std::fclose(file);
}

KeystrokeScene& SceneOf(std::size_t bytes, bool longLine) {
  Script& script = g_scripts[{bytes, longLine}];
  if (!script.scene) {
    script.path = vel::bench::TempScriptPath();
    if (longLine)
      GenerateLongLine(script.path, bytes);
    else
      vel::bench::GenerateScript(script.path, bytes);
    script.scene = std::make_unique<KeystrokeScene>(script.path, longLine);
  }
  return *script.scene;
}

// Where the journals go: a folder of the run's own.
const std::string& JournalFolder() {
  static const std::string folder = [] {
    std::string path = vel::bench::TempScriptPath() + ".journals";
    vel::MakeFolders(path);
    return path;
  }();
  return folder;
}

void RemoveScripts() {
  for (auto& [bytes, script] : g_scripts) {
    script.scene.reset();
    std::remove(script.path.c_str());
  }
  g_scripts.clear();
  std::error_code error;
  std::filesystem::remove_all(JournalFolder(), error);
}

enum class Case { TypeChar, Backspace, Enter, UndoPaste, ExtendSelection, Blink };

struct CaseInfo {
  Case which;
  const char* name;   // of the benchmark
  const char* label;  // in the summary
};

constexpr CaseInfo kCases[] = {
    {Case::TypeChar, "BM_TypeChar", "type a character"},
    {Case::Backspace, "BM_Backspace", "Backspace"},
    {Case::Enter, "BM_EnterMidLine", "Enter in a line"},
    {Case::UndoPaste, "BM_UndoPasteOfTenLines", "undo a 10-line paste"},
    {Case::ExtendSelection, "BM_ShiftUpAllSelected", "Shift+Up, text selected"},
};

// At the end of a very long line, against the same on a short one.
constexpr CaseInfo kLongLineCases[] = {
    {Case::TypeChar, "BM_LineEndTypeChar", "type a character"},
    {Case::Backspace, "BM_LineEndBackspace", "Backspace"},
    {Case::Blink, "BM_LineEndCaretBlink", "a caret blink"},
};

// Per keystroke, in seconds, by benchmark name.
std::map<std::string, std::vector<double>> g_samples;

// Before the timed keystroke: for the undo case the paste it takes back, painted as a window
// would paint it.
void Prepare(KeystrokeScene& scene, Case which) {
  if (which == Case::ExtendSelection) {
    // Everything from the top to the caret, as Ctrl+Shift+Home selects it.
    scene.Editor().PlaceCaretAndSelection(scene.Caret(), {1, 1}, scene.Caret());
    scene.PaintInvalidated();
    scene.ForgetRecords();
    return;
  }
  if (which != Case::UndoPaste) return;
  scene.Editor().ReplaceSelection(PastedText());
  scene.PaintInvalidated();
  scene.ForgetRecords();
}

// The timed keystroke: the command, then the repaint of what it invalidated.
void Keystroke(KeystrokeScene& scene, Case which) {
  vel::TVelEdit& editor = scene.Editor();
  switch (which) {
    case Case::TypeChar:
      editor.ProcessCommand(vel::ecChar, 'x', nullptr);
      break;
    case Case::Backspace:
      editor.ProcessCommand(vel::ecDeleteLastChar, '\0', nullptr);
      break;
    case Case::Enter:
      editor.ProcessCommand(vel::ecLineBreak, '\0', nullptr);
      break;
    case Case::UndoPaste:
      editor.ProcessCommand(vel::ecUndo, '\0', nullptr);
      break;
    case Case::ExtendSelection:
      editor.ProcessCommand(vel::ecSelUp, '\0', nullptr);
      break;
    case Case::Blink:
      scene.PaintCaretCell();
      return;
  }
  scene.PaintInvalidated();
}

// After the timed keystroke: its inverse (Undo; the undo case is undone by the next paste)
// and the repaint, then the caret back where it started.
void Restore(KeystrokeScene& scene, Case which) {
  scene.ForgetRecords();
  if (which != Case::UndoPaste && which != Case::ExtendSelection && which != Case::Blink) {
    scene.Editor().ProcessCommand(vel::ecUndo, '\0', nullptr);
    scene.PaintInvalidated();
  }
  scene.PlaceCaret();
  scene.PaintInvalidated();
  scene.ForgetRecords();
}

void BM_Keystroke(benchmark::State& state, CaseInfo info, std::size_t bytes, bool longLine,
                  bool journal, bool marks, std::string key) {
  KeystrokeScene& scene = SceneOf(bytes, longLine);
  scene.Journal(journal, JournalFolder());
  scene.Editor().CaretMarks().SetEnabled(marks);
  scene.PaintInvalidated();
  scene.ForgetRecords();
  std::vector<double>& samples = g_samples[key];
  // One untimed round brings the line store's free space and the histories to their place,
  // and shows that the keystroke edits the text.
  Prepare(scene, info.which);
  const std::string before = scene.Fingerprint();
  Keystroke(scene, info.which);
  const bool edited =
      info.which == Case::Blink ? scene.PaintedCalls() > 0 : scene.Fingerprint() != before;
  Restore(scene, info.which);
  if (!edited) {
    state.SkipWithError("the keystroke changed neither the text nor the selection");
    return;
  }
  std::size_t painted = 0;
  for (auto _ : state) {
    Prepare(scene, info.which);
    const auto t0 = Clock::now();
    Keystroke(scene, info.which);
    const double seconds = Seconds(t0, Clock::now());
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
    painted = scene.PaintedCalls();
    Restore(scene, info.which);
  }
  if (!scene.Unchanged()) state.SkipWithError("the keystroke and its inverse changed the text");
  scene.Editor().CaretMarks().SetEnabled(true);
  scene.PaintInvalidated();
  scene.ForgetRecords();
  state.counters["lines"] = double(scene.LineCount());
  state.counters["caret_line"] = double(scene.CaretLine());
  state.counters["paint_calls"] = double(painted);
}

std::string SizeName(std::size_t bytes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%gMB", std::round(double(bytes) / (1 << 20) * 10) / 10);
  return buffer;
}

std::string BenchmarkName(const CaseInfo& info, std::size_t bytes, bool journal,
                          bool marks = true) {
  return std::string(info.name) + "/" + SizeName(bytes) + (journal ? "/journal" : "") +
         (marks ? "" : "/nomarks");
}

std::string LineSizeName(std::size_t bytes) {
  return bytes < (1 << 20) ? std::to_string(bytes >> 10) + "KB" : SizeName(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t small = std::size_t(1) << 20;
  const std::size_t large = vel::bench::ScriptBytes(100);
  for (const CaseInfo& info : kCases)
    for (std::size_t bytes : {small, large})
      for (int variant = 0; variant < 3; ++variant) {
      if (bytes == large && large == small) continue;
      const bool journal = variant == 1;
      const bool marks = variant != 2;
      const std::string name = BenchmarkName(info, bytes, journal, marks);
      benchmark::RegisterBenchmark(name.c_str(), BM_Keystroke, info, bytes, false, journal, marks,
                                   name)
          ->Iterations(50)
          ->Repetitions(20)
          ->ReportAggregatesOnly(true)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
      }
  // The long line as the program edits it: with the journal on.
  const std::size_t shortLine = std::size_t(1) << 10;
  const std::size_t longLine = std::size_t(10) << 20;
  auto longLineName = [](const CaseInfo& info, std::size_t bytes) {
    return std::string(info.name) + "/" + LineSizeName(bytes);
  };
  for (const CaseInfo& info : kLongLineCases)
    for (std::size_t bytes : {shortLine, longLine}) {
      const std::string name = longLineName(info, bytes);
      benchmark::RegisterBenchmark(name.c_str(), BM_Keystroke, info, bytes, true, true, true,
                                   name)
          ->Iterations(50)
          ->Repetitions(20)
          ->ReportAggregatesOnly(true)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }

  // The runs of all cases and sizes are shuffled, so a busy moment of the machine falls on
  // both sizes alike and does not tilt their ratio; a flag given on the command line wins.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  int count = int(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("median per keystroke, from the key to the repainted screen (aims: < 2 ms, "
              "%s/%s ratio <= 1.5):\n",
              SizeName(large).c_str(), SizeName(small).c_str());
  auto median = [](const std::string& name) {
    const auto found = g_samples.find(name);
    return found == g_samples.end() || found->second.empty() ? 0.0 : Median(found->second);
  };
  for (const CaseInfo& info : kCases) {
    const double floor = median(BenchmarkName(info, small, false));
    const double big = median(BenchmarkName(info, large, false));
    if (floor == 0) continue;
    if (big == 0) {
      std::printf("  %-22s %9.1f us (%s)\n", info.label, floor * 1e6, SizeName(small).c_str());
      continue;
    }
    std::printf("  %-22s %9.1f us (%s) %9.1f us (%s)  ratio %.2f\n", info.label, floor * 1e6,
                SizeName(small).c_str(), big * 1e6, SizeName(large).c_str(), big / floor);
  }
  std::printf("with the recovery journal on, against off (aim: ratio <= 1.15):\n");
  for (const CaseInfo& info : kCases)
    for (std::size_t bytes : {small, large}) {
      const double off = median(BenchmarkName(info, bytes, false));
      const double on = median(BenchmarkName(info, bytes, true));
      if (off == 0 || on == 0 || (bytes == large && large == small)) continue;
      std::printf("  %-22s %9.1f us on %9.1f us off (%s)  ratio %.2f\n", info.label, on * 1e6,
                  off * 1e6, SizeName(bytes).c_str(), on / off);
    }
  std::printf("with the marks that follow the caret on, against off (aim: ratio <= 1.1):\n");
  for (const CaseInfo& info : kCases)
    for (std::size_t bytes : {small, large}) {
      const double off = median(BenchmarkName(info, bytes, false, false));
      const double on = median(BenchmarkName(info, bytes, false));
      if (off == 0 || on == 0 || (bytes == large && large == small)) continue;
      std::printf("  %-22s %9.1f us on %9.1f us off (%s)  ratio %.2f\n", info.label, on * 1e6,
                  off * 1e6, SizeName(bytes).c_str(), on / off);
    }
  std::printf("at the end of a line, journal on (aim: ratio <= 3):\n");
  for (const CaseInfo& info : kLongLineCases) {
    const double floor = median(longLineName(info, shortLine));
    const double big = median(longLineName(info, longLine));
    if (floor == 0 || big == 0) continue;
    std::printf("  %-22s %9.1f us (%s) %9.1f us (%s)  ratio %.2f\n", info.label, floor * 1e6,
                LineSizeName(shortLine).c_str(), big * 1e6, LineSizeName(longLine).c_str(),
                big / floor);
  }
  RemoveScripts();
  return 0;
}
