/*
 * Routes dialogs through a pointer that is never null: it starts at, and nullptr returns it to, an
 * implementation that answers without asking anyone.
 */
#include "platform/Dialogs.h"

namespace vel {
namespace {

class THeadlessDialogs final : public IDialogs {
 public:
  TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgButtons) override {
    return mrNo;
  }
  void ShowException(const std::string&) override {}
};

THeadlessDialogs g_headless;
IDialogs* g_dialogs = &g_headless;

}  // namespace

IDialogs& Dialogs() { return *g_dialogs; }
void SetDialogs(IDialogs* dialogs) { g_dialogs = dialogs ? dialogs : &g_headless; }

}  // namespace vel
