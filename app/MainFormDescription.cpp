// The stored description of the main window and its editor.
#include "app/Main.h"

namespace vel {

// Returns a string literal, so the text lasts as long as the program and the caller must not free
// it. The names in it are tied to code: TFrmMain::ApplyForm and its helpers throw EFormError for a
// property, component, colour, command or OnChange handler they do not know, so a new one needs
// its branch or table entry there first. The two child objects may stand in either order, as
// ApplyForm leaves the editor until last. The window's Left, Top, Width and Height are kept, while
// those of txtEditor are read and dropped.
const char* MainFormDescription() {
  // Each ShortCut is a key code plus modifier bits as in the VCL: 8192 for Shift, 16384 for Ctrl,
  // 32768 for Alt. With Up as 38, ecSelUp is 8192 + 38 = 8230 and ecScrollUp is 16384 + 38 =
  // 16422; ecRedo on 40968 is 32768 + 8192 + 8. A command may have several items, as ecLineBreak
  // has with 13, 8205 and 16461. The collection replaces the editor's whole key list, so a key
  // left out here is not bound by it. The raw string ends only at its full closing delimiter, so
  // the brackets in the file filter are plain text.
  return R"FORM(object FrmMain: TFrmMain
  Left = 106
  Top = 176
  Width = 696
  Height = 480
  BorderStyle = bsSizeable
  Caption = 'Velmora'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OnCloseQuery = FormCloseQuery
  OnShow = FormShow
  object txtEditor: TVelEdit
    Left = 0
    Top = 0
    Width = 688
    Height = 453
    Cursor = crIBeam
    Align = alClient
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Courier New'
    Font.Style = []
    ParentColor = False
    ParentFont = False
    TabOrder = 0
    Gutter.Font.Charset = ANSI_CHARSET
    Gutter.Font.Color = clWindowText
    Gutter.Font.Height = -11
    Gutter.Font.Name = 'Courier New'
    Gutter.Font.Style = []
    Gutter.ShowLineNumbers = True
    Gutter.DigitCount = 3
    Gutter.LeftOffset = 8
    Highlighter = OracleSQLHighlighter
    Keystrokes = <
      item
        Command = ecUp
        ShortCut = 38
      end
      item
        Command = ecSelUp
        ShortCut = 8230
      end
      item
        Command = ecScrollUp
        ShortCut = 16422
      end
      item
        Command = ecDown
        ShortCut = 40
      end
      item
        Command = ecSelDown
        ShortCut = 8232
      end
      item
        Command = ecScrollDown
        ShortCut = 16424
      end
      item
        Command = ecLeft
        ShortCut = 37
      end
      item
        Command = ecSelLeft
        ShortCut = 8229
      end
      item
        Command = ecWordLeft
        ShortCut = 16421
      end
      item
        Command = ecSelWordLeft
        ShortCut = 24613
      end
      item
        Command = ecRight
        ShortCut = 39
      end
      item
        Command = ecSelRight
        ShortCut = 8231
      end
      item
        Command = ecWordRight
        ShortCut = 16423
      end
      item
        Command = ecSelWordRight
        ShortCut = 24615
      end
      item
        Command = ecPageDown
        ShortCut = 34
      end
      item
        Command = ecSelPageDown
        ShortCut = 8226
      end
      item
        Command = ecPageBottom
        ShortCut = 16418
      end
      item
        Command = ecSelPageBottom
        ShortCut = 24610
      end
      item
        Command = ecPageUp
        ShortCut = 33
      end
      item
        Command = ecSelPageUp
        ShortCut = 8225
      end
      item
        Command = ecPageTop
        ShortCut = 16417
      end
      item
        Command = ecSelPageTop
        ShortCut = 24609
      end
      item
        Command = ecLineStart
        ShortCut = 36
      end
      item
        Command = ecSelLineStart
        ShortCut = 8228
      end
      item
        Command = ecEditorTop
        ShortCut = 16420
      end
      item
        Command = ecSelEditorTop
        ShortCut = 24612
      end
      item
        Command = ecLineEnd
        ShortCut = 35
      end
      item
        Command = ecSelLineEnd
        ShortCut = 8227
      end
      item
        Command = ecEditorBottom
        ShortCut = 16419
      end
      item
        Command = ecSelEditorBottom
        ShortCut = 24611
      end
      item
        Command = ecToggleMode
        ShortCut = 45
      end
      item
        Command = ecCopy
        ShortCut = 16429
      end
      item
        Command = ecCut
        ShortCut = 8238
      end
      item
        Command = ecPaste
        ShortCut = 8237
      end
      item
        Command = ecDeleteChar
        ShortCut = 46
      end
      item
        Command = ecDeleteLastChar
        ShortCut = 8
      end
      item
        Command = ecDeleteLastChar
        ShortCut = 8200
      end
      item
        Command = ecDeleteLastWord
        ShortCut = 16392
      end
      item
        Command = ecUndo
        ShortCut = 32776
      end
      item
        Command = ecRedo
        ShortCut = 40968
      end
      item
        Command = ecLineBreak
        ShortCut = 13
      end
      item
        Command = ecLineBreak
        ShortCut = 8205
      end
      item
        Command = ecTab
        ShortCut = 9
      end
      item
        Command = ecShiftTab
        ShortCut = 8201
      end
      item
        Command = ecContextHelp
        ShortCut = 16496
      end
      item
        Command = ecSelectAll
        ShortCut = 16449
      end
      item
        Command = ecCopy
        ShortCut = 16451
      end
      item
        Command = ecPaste
        ShortCut = 16470
      end
      item
        Command = ecCut
        ShortCut = 16472
      end
      item
        Command = ecBlockIndent
        ShortCut = 24649
      end
      item
        Command = ecBlockUnindent
        ShortCut = 24661
      end
      item
        Command = ecLineBreak
        ShortCut = 16461
      end
      item
        Command = ecInsertLine
        ShortCut = 16462
      end
      item
        Command = ecDeleteWord
        ShortCut = 16468
      end
      item
        Command = ecDeleteLine
        ShortCut = 16473
      end
      item
        Command = ecDeleteEOL
        ShortCut = 24665
      end
      item
        Command = ecUndo
        ShortCut = 16474
      end
      item
        Command = ecRedo
        ShortCut = 24666
      end
      item
        Command = ecGotoMarker0
        ShortCut = 16432
      end
      item
        Command = ecGotoMarker1
        ShortCut = 16433
      end
      item
        Command = ecGotoMarker2
        ShortCut = 16434
      end
      item
        Command = ecGotoMarker3
        ShortCut = 16435
      end
      item
        Command = ecGotoMarker4
        ShortCut = 16436
      end
      item
        Command = ecGotoMarker5
        ShortCut = 16437
      end
      item
        Command = ecGotoMarker6
        ShortCut = 16438
      end
      item
        Command = ecGotoMarker7
        ShortCut = 16439
      end
      item
        Command = ecGotoMarker8
        ShortCut = 16440
      end
      item
        Command = ecGotoMarker9
        ShortCut = 16441
      end
      item
        Command = ecSetMarker0
        ShortCut = 24624
      end
      item
        Command = ecSetMarker1
        ShortCut = 24625
      end
      item
        Command = ecSetMarker2
        ShortCut = 24626
      end
      item
        Command = ecSetMarker3
        ShortCut = 24627
      end
      item
        Command = ecSetMarker4
        ShortCut = 24628
      end
      item
        Command = ecSetMarker5
        ShortCut = 24629
      end
      item
        Command = ecSetMarker6
        ShortCut = 24630
      end
      item
        Command = ecSetMarker7
        ShortCut = 24631
      end
      item
        Command = ecSetMarker8
        ShortCut = 24632
      end
      item
        Command = ecSetMarker9
        ShortCut = 24633
      end
      item
        Command = ecNormalSelect
        ShortCut = 24654
      end
      item
        Command = ecColumnSelect
        ShortCut = 24643
      end
      item
        Command = ecLineSelect
        ShortCut = 24652
      end
      item
        Command = ecMatchBracket
        ShortCut = 24642
      end
      item
        Command = ecShowFind
        ShortCut = 16454
      end
      item
        Command = ecShowReplace
        ShortCut = 16456
      end
      item
        Command = ecShowReplace
        ShortCut = 16466
      end
      item
        Command = ecShowGotoLine
        ShortCut = 16455
      end
      item
        Command = ecFindNext
        ShortCut = 114
      end
      item
        Command = ecFindPrevious
        ShortCut = 8306
      end
      item
        Command = ecZoomIn
        ShortCut = 16571
      end
      item
        Command = ecZoomIn
        ShortCut = 24763
      end
      item
        Command = ecZoomIn
        ShortCut = 16491
      end
      item
        Command = ecZoomOut
        ShortCut = 16573
      end
      item
        Command = ecZoomOut
        ShortCut = 16493
      end
      item
        Command = ecZoomReset
        ShortCut = 16480
      end
      item
        Command = ecZoomReset
        ShortCut = 49200
      end
      item
        Command = ecToggleComment
        ShortCut = 16575
      end
      item
        Command = ecToggleComment
        ShortCut = 16495
      end
      item
        Command = ecToggleComment
        ShortCut = 24767
      end
      item
        Command = ecContextMenu
        ShortCut = 8313
      end
      item
        Command = ecContextMenu
        ShortCut = 93
      end
      item
        Command = ecSave
        ShortCut = 16467
      end
      item
        Command = ecSaveAs
        ShortCut = 24659
      end
      item
        Command = ecOpen
        ShortCut = 16463
      end
      item
        Command = ecShowOutline
        ShortCut = 24655
      end
      item
        Command = ecUpperKeywords
        ShortCut = 41045
      end
      item
        Command = ecLowerKeywords
        ShortCut = 41036
      end
      item
        Command = ecLowerIdentifiers
        ShortCut = 41033
      end>
    OnChange = txtEditorChange
  end
  object OracleSQLHighlighter: TSQLHighlighter
    DefaultFilter = 'SQL Files (*.sql)|*.sql'
    SQLDialect = sqlOracle
    Left = 424
    Top = 96
  end
end
)FORM";
}

}  // namespace vel
