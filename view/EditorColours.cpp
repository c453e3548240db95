/*
 * Looks the scheme up once as a set of colours, then hands each to the editor, its font, its
 * gutter or its selection; the scheme itself is not stored here.
 */
#include "view/EditorColours.h"

#include "view/VelEdit.h"

namespace vel {

void ApplyScheme(TCustomVelEdit& editor, TColourScheme scheme, bool desktopIsDark) {
  const TSchemeColours colours = SchemeColours(scheme, desktopIsDark);
  editor.SetColor(colours.Background);
  editor.Font().SetColor(colours.Text);
  editor.Gutter().SetColor(colours.GutterBackground);
  editor.Gutter().Font().SetColor(colours.GutterText);
  editor.SelectedColor().SetBackground(colours.SelectionBackground);
  editor.SelectedColor().SetForeground(colours.SelectionText);
  editor.SetRightEdgeColor(colours.RightEdge);
}

}  // namespace vel
