// Painting of the gutter.
#include "view/VelEdit.h"

namespace vel {

void TCustomVelEdit::PaintGutter(ICanvas&, const TRect&, int, int) {}

}  // namespace vel
