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
  SetLines({"mn"});
  editor.SetSelectionMode(smColumn);
  editor.PlaceCaretAndSelection({2, 1}, {2, 1}, {2, 1});
  editor.ReplaceSelection("z\r\nw");
  Dump(editor);
  SetOption(eoGroupUndo, false);
  editor.PerformUndo();
  Dump(editor);
  std::cerr << editor.Lines().Count() << "\n";
}
}
