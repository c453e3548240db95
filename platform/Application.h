// The process's command line as the platform splits it.
#pragma once

#include <string>
#include <vector>

namespace vel {

void SetCommandLine(std::vector<std::string> arguments);  // arguments[0] is the program
int ParamCount();
// The argument at `index` (0 is the program); the empty text when there is none.
std::string ParamStr(int index);

}  // namespace vel
