/*
 * Prints the caret picture and the undo records to stderr after inserting the same two-line text
 * twice, the second time after asking for column 2 of cleared text, then after one undo. It
 * asserts nothing, so the output is there to be read.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "CaretPicture.h"
#include "EditorFixture.h"
#include "text/CodePage.h"
namespace vel::test {
void Dump(TCustomVelEdit& editor) {
  std::cerr << "---\n" << CaretPictureOf(editor) << "\n";
  for (int i = 0; i < editor.UndoList().RecordCount(); ++i) {
    auto& r = editor.UndoList().Record(i);
    std::cerr << int(r.Reason) << " (" << r.StartPos.Char << "," << r.StartPos.Line << ")-(" << r.EndPos.Char << "," << r.EndPos.Line << ") [" << r.Text << "] m" << int(r.SelectionMode) << " step " << r.StepNumber << "\n";
  }
}
TEST_F(EditorFixture, Scratch) {
  TCodePageScope cp{TCodePage::SingleByte()};
  editor.Lines().Clear();
  editor.ReplaceSelection("line one\r\nline two");
  Dump(editor);
  editor.Lines().Clear();
  editor.SetCaretPos({2, 1});
  std::cerr << editor.CaretPos().Char << "\n";
  editor.ReplaceSelection("line one\r\nline two");
  Dump(editor);
  editor.PerformUndo();
  Dump(editor);
}
}
