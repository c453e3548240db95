/*
 * Holds one process-wide argument list; until it is set, the count is 0 and each lookup gives the
 * empty text.
 */
#include "platform/Application.h"

namespace vel {
namespace {
std::vector<std::string> g_arguments;
}

void SetCommandLine(std::vector<std::string> arguments) { g_arguments = std::move(arguments); }

int ParamCount() { return g_arguments.empty() ? 0 : int(g_arguments.size()) - 1; }

std::string ParamStr(int index) {
  if (index < 0 || index >= int(g_arguments.size())) return {};
  return g_arguments[index];
}

}  // namespace vel
