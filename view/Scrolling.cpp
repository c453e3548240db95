// Scroll bars, scroll messages, the mouse wheel and the scroll hint.
#include "view/VelEdit.h"

namespace vel {

void TCustomVelEdit::WMHScroll(int, int) {}
void TCustomVelEdit::WMVScroll(int, int) {}
void TCustomVelEdit::WMMouseWheel(int, bool, int) {}

}  // namespace vel
