// Program entry: answers --help, --version and --recover without a display, otherwise edits the file
// named on the command line until the window closes. The process never detaches, so a
// caller that waits for it (SQL*Plus) gets the saved file back when it ends.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/RecoverCommand.h"
#include "platform/Application.h"
#include "platform/Stream.h"
#include "qt/EndGuard.h"
#include "qt/MainWindow.h"
#include "qt/QtPlatform.h"
#include "text/CodePage.h"
#include "text/PreparedLoad.h"

namespace {

// Qt's messages while the application object is made wait here. When no display can be
// opened, Qt gives up with a fatal message; the user then gets one clear line instead of
// Qt's advice on platform plugins.
std::vector<QByteArray> heldMessages;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context,
                        const QString& message) {
  if (type == QtFatalMsg) {
    if (message.contains(QStringLiteral("platform plugin")))
      std::fputs("velmora: cannot open display\n", stderr);
    else
      std::fprintf(stderr, "velmora: %s\n",
                   message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
    std::_Exit(1);
  }
  heldMessages.push_back(qFormatLogMessage(type, context, message).toLocal8Bit());
}

}  // namespace

int main(int argc, char** argv) {
  const vel::TCommandLine command =
      vel::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (command.Action) {
    case vel::caHelp: std::fputs(vel::UsageText(), stdout); return 0;
    case vel::caVersion: std::printf("velmora %s\n", VELMORA_VERSION); return 0;
    case vel::caUsageError:
      std::fprintf(stderr, "velmora: %s\n%s", command.Error.c_str(), vel::UsageText());
      return 2;
    case vel::caListJournals: {
      std::string out, error;
      const int status = vel::ListRecoverableJournals(out, error);
      std::fputs(out.c_str(), stdout);
      if (!error.empty()) std::fprintf(stderr, "velmora: %s\n", error.c_str());
      return status;
    }
    case vel::caRecover:
    case vel::caEdit: break;
  }
  // `--recover N`: the journal's text in a window for its file, or without a file when the
  // file is gone.
  vel::TJournalEntry journal;
  std::string file = command.File;
  if (command.Action == vel::caRecover) {
    std::string error;
    if (!vel::FindRecoverableJournal(command.Journal, journal, error)) {
      std::fprintf(stderr, "velmora: %s\n", error.c_str());
      return 1;
    }
    if (journal.FileExists) file = journal.FilePath;
  }
  vel::SetActiveCodePage(vel::CodePageFromLocale());
  vel::IgnoreFileSizeSignal();
  // The window reads the file's name as the first argument.
  std::vector<std::string> arguments{argc > 0 ? argv[0] : "velmora"};
  if (!file.empty()) arguments.push_back(file);
  vel::SetCommandLine(arguments);
  // The file is read on a thread of its own while Qt, the fonts and the window are made; the
  // window takes the lines when it is shown. VELMORA_NO_PRELOAD (for the start-up benchmark)
  // leaves the reading to the window.
  std::unique_ptr<vel::TPreparedLoad> preparedLoad;
  if (!file.empty() && !std::getenv("VELMORA_NO_PRELOAD") && command.Action == vel::caEdit)
    preparedLoad = std::make_unique<vel::TPreparedLoad>(file);

  // Qt sees the program's name only: the file's name is never taken for one of its options.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartupMessage);
  vel::TVelApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(previous);
  for (const QByteArray& message : heldMessages) std::fprintf(stderr, "%s\n", message.constData());
  heldMessages.clear();

  vel::TEndGuard endGuard;
  int result = 1;
  vel::RunShowingExceptions([&] {
    vel::TMainWindow window;
    window.Form().SetPreparedLoad(std::move(preparedLoad));
    if (!journal.JournalPath.empty())
      window.Form().RecoverJournal(journal.JournalPath, journal.FilePath);
    endGuard.Watch(window);
    window.show();
    result = app.exec();
  });
  return result;
}
