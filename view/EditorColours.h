// A colour scheme applied to the editor control itself.
#pragma once

#include "highlight/ColourSchemes.h"

namespace vel {

class TCustomVelEdit;

// Sets the editor's colours: text area, font, gutter, selection and right edge.
void ApplyScheme(TCustomVelEdit& editor, TColourScheme scheme, bool desktopIsDark = false);

}  // namespace vel
