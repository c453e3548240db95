#!/usr/bin/env bash
# Builds and runs every test: the normal build (core and Qt offscreen tests), the
# installation and the Debian package, then the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a fixed time under both sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Settings a test run writes stay in the build, never in the user's own.
export XDG_CONFIG_HOME="$root/build/config"

# Runs the tests of one build; the random editing runs go last and show their seeds and
# operation counts (their whole output when they fail).
run_tests() {
  local dir="$1" log status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure -E '^RandomEditor\.'
  log="$dir/random-editing.log"
  ctest --test-dir "$dir" -V -R '^RandomEditor\.' >"$log" 2>&1 || status=$?
  grep -a -E 'random editing|tests passed' "$log" || true
  if [ "$status" -ne 0 ]; then
    cat "$log"
    return "$status"
  fi
}

cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/test" -j "$jobs"
run_tests "$root/build/test"

# The installation and the Debian package, from a release build of the program alone: the
# laid-out files through the desktop validators, the package's fields, contents and program.
cmake -S "$root" -B "$root/build/package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build "$root/build/package" -j "$jobs"
sh "$root/tests/packaging/check_package.sh" "$root/build/package"

cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON -DVELMORA_WITH_QT=OFF -DVELMORA_BENCH=OFF
cmake --build "$root/build/sanitize" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
run_tests "$root/build/sanitize"

# Fuzzing, with clang's libFuzzer: each target starts from its seeds and the inputs that once
# failed, and runs for a fixed time (VELMORA_FUZZ_SECONDS, 80 by default). New inputs go to a
# work folder, never into the repository; a failing input is kept in build/fuzz. Four
# targets of 80 s keep the whole loop within six minutes.
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON -DVELMORA_WITH_QT=OFF -DVELMORA_BENCH=OFF \
  -DVELMORA_TESTS=OFF
cmake --build "$root/build/fuzz" -j "$jobs"
seconds="${VELMORA_FUZZ_SECONDS:-80}"
for target in ${VELMORA_FUZZ_TARGETS:-load_save scanner editor journal}; do
  work="$root/build/fuzz/work/$target"
  rm -rf "$work"
  mkdir -p "$work"
  echo "fuzzing $target for $seconds s"
  "$root/build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -seed=1 -print_final_stats=1 -artifact_prefix="$root/build/fuzz/$target-" \
    "$work" "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target" 2>&1 | tail -n 40
done
