// Program entry: answers --help and --version without a display, otherwise edits the file
// named by the first argument until the window closes. The process never detaches, so a
// caller that waits for it (SQL*Plus) gets the saved file back when it ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Stream.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtPlatform.h"
#include "text/CodePage.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "Usage: velmora [FILE]\n"
        "Edit the SQL script FILE. When the window is closed after a change, Velmora asks\n"
        "whether to save it and writes the text back to FILE.\n"
        "\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("velmora %s\n", VELMORA_VERSION);
    return 0;
  }
  vel::SetActiveCodePage(vel::CodePageFromLocale());
  vel::IgnoreFileSizeSignal();
  vel::SetCommandLine(std::vector<std::string>(argv, argv + argc));

  vel::TVelApplication app(argc, argv);
  int result = 1;
  vel::RunShowingExceptions([&] {
    vel::TMainWindow window;
    window.show();
    result = app.exec();
  });
  return result;
}
