// A generated Oracle script for the benchmarks: statements, PL/SQL blocks, comments, strings,
// SQL*Plus commands and a few very long lines, the same for every run (fixed seed).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The vector is taken by value, so sorting it leaves the caller's samples in their order. With an
// even count the two middle values are averaged: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5. No samples
// give 0.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The size asked for by VELMORA_BENCH_MB, or the default, in bytes.
inline std::size_t ScriptBytes(double defaultMb) {
  double mb = defaultMb;
  // atof yields 0 for text that is not a number, so the floor of 0.1 also catches a malformed
  // variable; 0.1 comes to 104857 bytes. The default is not held to that floor.
  if (const char* env = std::getenv("VELMORA_BENCH_MB")) mb = std::max(0.1, std::atof(env));
  return std::size_t(mb * (1 << 20));
}

// A new temporary file name ending in .sql; the caller removes the file.
inline std::string TempScriptPath() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX.sql").string();
  // The 4 is the length of ".sql": mkstemps wants the six X's right before that suffix and
  // overwrites them in place. It also creates the file, empty, which keeps the name taken until
  // GenerateScript opens it for writing.
  int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) {
    std::perror("mkstemps");
    std::exit(1);
  }
  ::close(fd);
  return pattern;
}


// Builds script text in memory, one statement per call, until the owner drains it through Text().
// Every variation is drawn from the one generator, so adding, removing or reordering a Pick
// changes all the text after it and makes sizes and timings incomparable with earlier runs.
class ScriptWriter {
 public:
  explicit ScriptWriter(std::uint32_t seed) : rng_(seed) {}

  // Gives 0 to n - 1; n must be positive. The remainder is used because the standard fixes the
  // output of mt19937 but not that of its distributions.
  int Pick(int n) { return int(rng_() % unsigned(n)); }

  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so a line of 600 characters is
    // clipped to the 511 that fit before the terminator.
    text_.append(buffer, std::size_t(std::min<int>(n, int(sizeof buffer) - 1)));
    text_.push_back('\n');
  }

  void Select() {
    static const char* const kTables[] = {"employees",       "departments", "orders",
                                          "order_items",     "customers",   "invoices",
                                          "gl_journal_lines"};
    // The bound must match the number of names in kTables.
    const char* t = kTables[Pick(7)];
    Line("SELECT e.%s_id, e.last_name, d.department_name, NVL(e.commission_pct, 0) AS comm", t);
    Line("  FROM %s e", t);
    Line("  JOIN departments d ON d.department_id = e.department_id  -- inner join");
    Line(" WHERE e.salary > %d", 1000 + Pick(90000));
    // The doubled quote stays inside the SQL literal and %% prints one percent sign: a pick of 2
    // gives 'O''C%'.
    Line("   AND e.last_name LIKE 'O''%c%%'", 'A' + Pick(26));
    Line("   AND e.hire_date >= TO_DATE('20%02d-%02d-01', 'YYYY-MM-DD')", Pick(25), 1 + Pick(12));
    Line(" ORDER BY %d, 2 DESC;", 1 + Pick(3));
  }

  void Insert() {
    Line("INSERT INTO orders (order_id, customer_id, status, note, amount)");
    // Comment marks and an escaped quote sit inside a string here, so a scanner that mistakes them
    // for the real thing goes astray. The cents are padded: 7 and 5 print as 7.05.
    Line("VALUES (%d, %d, 'NEW', 'it''s -- not a comment /* nor this */', %d.%02d);",
         Pick(10000000), Pick(100000), Pick(100000), Pick(100));
  }

  void Update() {
    Line("UPDATE accounts");
    Line("   SET balance = balance - %d,", Pick(5000));
    Line("       updated_at = SYSDATE");
    Line(" WHERE account_id = %d;", Pick(1000000));
  }

  void Block() {
    Line("DECLARE");
    Line("  v_count  NUMBER := 0;");
    Line("  v_name   VARCHAR2(100) := 'O''Brien';");
    Line("\tv_limit  CONSTANT PLS_INTEGER := %d;", 100 + Pick(1000));
    Line("BEGIN");
    // This comment stays open over the line end, so whoever scans the script by lines must carry
    // that state to the next one.
    Line("  /* walk the staging table");
    Line("     and commit every hundred rows */");
    Line("  FOR r IN (SELECT id, name FROM stage_%d WHERE flag = 'Y') LOOP", Pick(50));
    Line("    v_count := v_count + 1;  -- count rows");
    Line("    IF MOD(v_count, v_limit) = 0 THEN");
    Line("      COMMIT;");
    Line("    END IF;");
    Line("  END LOOP;");
    Line("  DBMS_OUTPUT.PUT_LINE('rows: ' || v_count || ' for \"%s\"');", "batch");
    Line("EXCEPTION");
    Line("  WHEN NO_DATA_FOUND THEN");
    Line("    NULL;");
    Line("  WHEN OTHERS THEN");
    Line("    RAISE_APPLICATION_ERROR(-20001, 'failed: ' || SQLERRM);");
    Line("END;");
    Line("/");
  }

  void SqlPlus() {
    switch (Pick(6)) {
      case 0:
        Line("SET SERVEROUTPUT ON SIZE UNLIMITED");
        break;
      case 1:
        Line("SET LINESIZE %d PAGESIZE %d", 80 + Pick(200), Pick(100));
        break;
      case 2:
        Line("PROMPT Loading part %d of the data ...", Pick(1000));
        break;
      case 3:
        Line("REM ---------------------------------------------------------------");
        break;
      case 4:
        Line("WHENEVER SQLERROR EXIT SQL.SQLCODE");
        break;
      default:
        Line("-- %s", "checkpoint");
        break;
    }
  }

  // One line of 100 KB or more: a generated INSERT with a very long value list.
  void LongLine() {
    std::string line = "INSERT INTO big_lookup VALUES (";
    // Between 100000 and 299999 bytes; the loop stops at the first value that reaches it. The text
    // goes straight into text_ because Line would clip it.
    const std::size_t target = 100000 + std::size_t(Pick(200000));
    while (line.size() < target) line += "'value_" + std::to_string(Pick(1000000)) + "', ";
    // The NULL takes up the comma left after the last value.
    line += "NULL);\n";
    text_ += line;
  }

  void Statement() {
    // Out of twelve, queries and inserts get three each, updates, blocks and SQL*Plus commands two
    // each.
    switch (Pick(12)) {
      case 0:
      case 1:
      case 2:
        Select();
        break;
      case 3:
      case 4:
      case 5:
        Insert();
        break;
      case 6:
      case 7:
        Update();
        break;
      case 8:
      case 9:
        Block();
        break;
      default:
        SqlPlus();
        break;
    }
    if (Pick(3) == 0) text_.push_back('\n');
  }

  std::string& Text() { return text_; }

 private:
  std::mt19937 rng_;
  std::string text_;
};

// Writes a script of about targetBytes to path; returns its size.
inline std::size_t GenerateScript(const std::string& path, std::size_t targetBytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ScriptWriter writer(12345);
  const int longLines = 6;
  std::size_t written = 0;
  int longDone = 0;
  while (written < targetBytes) {
    writer.Statement();
    // The long lines are spread over the script.
    const std::size_t produced = written + writer.Text().size();
    // For a target of 7,000,000 bytes the long lines fall due at each further 1,000,000 produced.
    // At most one is added per statement, so a small script can reach its target before all six
    // are in.
    if (longDone < longLines &&
        produced >= targetBytes / (longLines + 1) * std::size_t(longDone + 1)) {
      writer.LongLine();
      ++longDone;
    }
    // Text is flushed by the megabyte, and once more when the target is reached. Without that
    // second condition the buffer would have to fill first, and a small script would grow to a
    // megabyte. The result can exceed the target by the last statement and a long line.
    if (writer.Text().size() >= (1u << 20) || written + writer.Text().size() >= targetBytes) {
      std::fwrite(writer.Text().data(), 1, writer.Text().size(), file);
      written += writer.Text().size();
      writer.Text().clear();
    }
  }
  std::fclose(file);
  return written;
}

// Large allocations of the load floor ask for huge pages, as the line store does for its block
// and its records, so that the two differ only in the work they do.
inline void AdviseHugePages(void* p, std::size_t size) {
  if (size < (std::size_t(8) << 20)) return;
  // madvise accepts only a page-aligned start, so the address is rounded down to a multiple of
  // 4096 and the length grows by the same amount. The result is ignored because this is only
  // advice: if refused, the memory works as before.
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(4095);
  ::madvise(reinterpret_cast<void*>(start), reinterpret_cast<std::uintptr_t>(p) + size - start,
            MADV_HUGEPAGE);
}

template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  // Containers convert the allocator to other element types; there is no state to carry over.
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::malloc(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    AdviseHugePages(p, n * sizeof(T));
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  // Any instance can free what another allocated, since all go through malloc and free.
  bool operator==(const HugePageAllocator&) const { return true; }
};

// The load floor: one read into a block, and memchr for the line ends into (offset, length)
// pairs. Returns the number of lines.
inline std::size_t ReadAndSplitFloor(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat info {};
  ::fstat(fd, &info);
  const std::size_t size = std::size_t(info.st_size);
  std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(size)),
                                                    &std::free);
  AdviseHugePages(block.get(), size);
  std::size_t done = 0;
  // One read may return less than was asked for, so reading goes on from where it stopped.
  while (done < size) {
    const ssize_t n = ::read(fd, block.get() + done, size - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(fd);
  std::vector<std::pair<std::size_t, std::size_t>,
              HugePageAllocator<std::pair<std::size_t, std::size_t>>>
      ends;
  const char* b = block.get();
  // For "a\nbc" this records (0, 1) and (2, 2). A final line without a break still counts, while a
  // break at the very end adds no empty line, and an empty file has none.
  for (std::size_t p = 0; p < size;) {
    const void* hit = std::memchr(b + p, '\n', size - p);
    const std::size_t e = hit ? std::size_t(static_cast<const char*>(hit) - b) : size;
    ends.emplace_back(p, e - p);
    p = e + 1;
  }
  return ends.size();
}

}  // namespace vel::bench
