#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; then builds the tests that run several threads (label "threads") a second time
# with ThreadSanitizer, in a folder of their own, and runs them again. Exits non-zero on any
# failure. Arguments go to the first ctest run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"

build="$here/build-test"
# Warnings fail the build, and the benchmarks are built (not run) so that they keep compiling.
"$here/scripts/build.sh" "$build" -DTAMBER_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTAMBER_WERROR=ON \
  -DTAMBER_BENCH=ON
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$build"
  ctest --output-on-failure --parallel "$(nproc)" "$@"
)

# Only the threaded tests and what they link are built here, which keeps the whole run short.
tsan="$here/build-tsan"
cmake -S "$here" -B "$tsan" -G Ninja -Wno-dev -DTAMBER_SANITIZE_THREAD=ON \
  -DCMAKE_BUILD_TYPE=Debug -DTAMBER_WERROR=ON >/dev/null
cmake --build "$tsan" --parallel "$(nproc)" --target tamber_threaded_tests
(
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  cd "$tsan"
  ctest --output-on-failure --parallel "$(nproc)" -L threads
)
