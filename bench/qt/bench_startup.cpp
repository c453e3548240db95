// Start-up: the time from starting the program to the first paint of its editor showing a
// file, for a tiny file and a large generated script, against floors measured in the same
// run: a bare Qt window shown and painted once (also with a line of text in the fixed font,
// which loads the fonts as any editor must), and reading the script and finding its line
// ends. Whole processes are timed: the program (built beside this one) runs with
// VELMORA_EXIT_AFTER_FIRST_PAINT, which prints the clock at its first paint and ends it; the
// bare window is this program started again with --bare-window. The large script is also
// opened with VELMORA_NO_PRELOAD, which leaves the reading to the window, to show what reading
// it while Qt starts gains. VELMORA_BENCH_MB sets the script's size (default 100).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchScript.h"
#include "MedianReporter.h"

extern char** environ;

namespace {

using vel::bench::Clock;
using vel::bench::Seconds;

std::string g_program;     // the velmora binary
std::string g_self;        // this binary, for the bare window
std::string g_stateHome;   // a state folder of the run's own, so no journal of the user's is met
std::string g_tinyPath, g_largePath;
std::size_t g_largeSize = 0;

// A window that ends the process at its first paint, printing the clock as the program does.
class FirstPaintWindow final : public QWidget {
 public:
  explicit FirstPaintWindow(bool withText) : withText_(withText) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (withText_) {
      // What any editor does first: a line in the fixed font, which loads the fonts.
      painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      painter.drawText(10, 20, QStringLiteral("select 1 from dual;"));
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("first paint %lld\n",
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    std::_Exit(0);
  }

 private:
  bool withText_;
};

int RunBareWindow(int argc, char** argv, bool withText) {
  QApplication app(argc, argv);
  FirstPaintWindow window(withText);
  window.resize(792, 573);  // about the editor's window
  window.show();
  return app.exec();
}

// Starts `program` with `arguments` and the extra environment, and gives the seconds from just
// before the start to the first paint it reports; negative when it reports none.
double SecondsToFirstPaint(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment = extraEnvironment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    output.append(buffer, std::size_t(n));
  }
  ::close(pipe[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long painted = 0;
  if (std::sscanf(output.c_str(), "first paint %lld", &painted) != 1) return -1;
  const auto startNs = std::chrono::nanoseconds(start.time_since_epoch()).count();
  return double(painted - startNs) * 1e-9;
}

void StartAndTime(benchmark::State& state, const std::string& program,
                  const std::vector<std::string>& arguments,
                  std::vector<std::string> environment) {
  environment.push_back("QT_QPA_PLATFORM=offscreen");
  environment.push_back("VELMORA_EXIT_AFTER_FIRST_PAINT=1");
  std::string stateHome = "XDG_STATE_HOME=";
  stateHome.append(g_stateHome);
  environment.push_back(stateHome);
  for (auto _ : state) {
    const double seconds = SecondsToFirstPaint(program, arguments, environment);
    if (seconds < 0) {
      state.SkipWithError("no first paint was reported");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_BareWindow(benchmark::State& state) { StartAndTime(state, g_self, {"--bare-window"}, {}); }
void BM_BareTextWindow(benchmark::State& state) {
  StartAndTime(state, g_self, {"--bare-text-window"}, {});
}

void BM_OpenTiny(benchmark::State& state) { StartAndTime(state, g_program, {g_tinyPath}, {}); }

void BM_OpenTinyReadAtShow(benchmark::State& state) {
  StartAndTime(state, g_program, {g_tinyPath}, {"VELMORA_NO_PRELOAD=1"});
}

void BM_OpenLarge(benchmark::State& state) { StartAndTime(state, g_program, {g_largePath}, {}); }

void BM_OpenLargeReadAtShow(benchmark::State& state) {
  StartAndTime(state, g_program, {g_largePath}, {"VELMORA_NO_PRELOAD=1"});
}

// The load floor, as the load benchmark takes it: one read into a block asking for huge pages,
// and memchr for the line ends into (offset, length) pairs.
void BM_LoadFloor(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(vel::bench::ReadAndSplitFloor(g_largePath));
    state.SetIterationTime(Seconds(start, Clock::now()));
  }
}

void Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)
      ->Iterations(1)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

std::string SizeName(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0fMB", double(bytes) / (1 << 20));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return RunBareWindow(argc, argv, false);
  if (argc > 1 && std::strcmp(argv[1], "--bare-text-window") == 0)
    return RunBareWindow(argc, argv, true);

  g_self = std::filesystem::canonical("/proc/self/exe").string();
  g_program = (std::filesystem::path(g_self).parent_path() / "velmora").string();
  if (::access(g_program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_startup: %s not found; build the velmora target\n",
                 g_program.c_str());
    return 1;
  }
  std::string stateTemplate =
      (std::filesystem::temp_directory_path() / "velmora-bench-state-XXXXXX").string();
  if (!::mkdtemp(stateTemplate.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_stateHome = stateTemplate;
  g_tinyPath = vel::bench::TempScriptPath();
  {
    std::FILE* tiny = std::fopen(g_tinyPath.c_str(), "wb");
    std::fputs("select 1 from dual;\n", tiny);
    std::fclose(tiny);
  }
  g_largePath = vel::bench::TempScriptPath();
  g_largeSize = vel::bench::GenerateScript(g_largePath, vel::bench::ScriptBytes(100));

  Register("BM_BareWindow", BM_BareWindow);
  Register("BM_BareTextWindow", BM_BareTextWindow);
  Register("BM_OpenTiny", BM_OpenTiny);
  Register("BM_OpenTinyReadAtShow", BM_OpenTinyReadAtShow);
  Register("BM_LoadFloor", BM_LoadFloor);
  Register("BM_OpenLarge", BM_OpenLarge);
  Register("BM_OpenLargeReadAtShow", BM_OpenLargeReadAtShow);

  // The runs are shuffled, so a busy moment of the machine falls on every case alike; a flag
  // given on the command line wins.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  int count = int(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  vel::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto median = [&](const char* name) {
    const auto found = reporter.medians.find(name);
    return found == reporter.medians.end() ? 0.0 : found->second;
  };
  const double bare = median("BM_BareWindow"), tiny = median("BM_OpenTiny");
  const double floor = median("BM_LoadFloor"), large = median("BM_OpenLarge");
  const double atShow = median("BM_OpenLargeReadAtShow");
  const double tinyAtShow = median("BM_OpenTinyReadAtShow");
  const double bareText = median("BM_BareTextWindow");
  if (bareText > 0 && tiny > 0)
    std::printf("open a tiny file to first paint: %.1f ms, %.2f times a bare window showing a "
                "line of text (%.1f ms)\n",
                tiny, tiny / bareText, bareText);
  const std::string size = SizeName(g_largeSize);
  if (bare > 0 && tiny > 0 && floor > 0 && large > 0)
    std::printf("open to first paint: tiny %.1f ms (bare window %.1f ms, ratio %.2f), %s %.1f ms "
                "(bare window + load floor %.1f ms, ratio %.2f)\n",
                tiny, bare, tiny / bare, size.c_str(), large, bare + floor,
                large / (bare + floor));
  if (large > 0 && atShow > 0 && tiny > 0 && tinyAtShow > 0)
    std::printf("read while Qt starts, against read when the window is shown: %s %.1f ms / "
                "%.1f ms (ratio %.2f), tiny %.1f ms / %.1f ms (ratio %.2f)\n",
                size.c_str(), large, atShow, large / atShow, tiny, tinyAtShow, tiny / tinyAtShow);

  std::remove(g_tinyPath.c_str());
  std::remove(g_largePath.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(g_stateHome, ignored);
  return 0;
}
