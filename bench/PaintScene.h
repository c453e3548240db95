// An editor showing a full screen of SQL (60 lines of 200 columns) with a selection, in a
// window host of its own, for the painting benchmarks.
#pragma once

#include <string>
#include <vector>

#include "platform/headless/HeadlessWindowHost.h"
#include "view/VelEdit.h"

namespace vel::bench {

constexpr int kScreenLines = 60;
constexpr int kScreenColumns = 200;

// A line of SQL exactly `columns` long, varied by `seed`.
inline std::string SqlLine(int seed, int columns) {
  static const char* const kPieces[] = {
      "SELECT e.employee_id, e.last_name, ", "NVL(e.commission_pct, 0) AS comm, ",
      "FROM employees e JOIN departments d ", "ON d.department_id = e.department_id ",
      "WHERE e.salary > 4200 AND ", "e.last_name LIKE 'O''B%' ", "-- trailing comment ",
      "/* block */ ", "TO_DATE('2024-01-01', 'YYYY-MM-DD') ", "v_total := v_total + 1; "};
  std::string line;
  for (int i = seed; int(line.size()) < columns; ++i) line += kPieces[i % 10];
  line.resize(std::size_t(columns));
  return line;
}

class PaintScene {
 public:
  // The editor measures its cell with whatever font engine is installed.
  explicit PaintScene(int lineCount) : host_(1, 1) {
    host_.SetExists(false);
    editor_.SetHost(&host_);
    editor_.Lines().BeginUpdate();
    for (int i = 0; i < lineCount; ++i) editor_.Lines().Add(SqlLine(i, kScreenColumns));
    editor_.Lines().EndUpdate();
    width_ = editor_.GutterWidth() + 2 + kScreenColumns * editor_.CharWidth();
    height_ = kScreenLines * editor_.LineHeight();
    host_.SetClientSize(width_, height_);
    host_.SetFocused(true);
    host_.SetExists(true);
    editor_.Resized();
    editor_.SetSelectionBegin({20, 10});
    editor_.SetSelectionEnd({150, 40});
  }
  ~PaintScene() { editor_.SetHost(nullptr); }
  PaintScene(const PaintScene&) = delete;
  PaintScene& operator=(const PaintScene&) = delete;

  TVelEdit& Editor() { return editor_; }
  HeadlessWindowHost& Host() { return host_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect Screen() const { return {0, 0, width_, height_}; }

 private:
  HeadlessWindowHost host_;
  TVelEdit editor_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vel::bench
