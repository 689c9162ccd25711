#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: scripts/test.sh [release|asan|tsan...]
# Without arguments: the plain and the AddressSanitizer configuration with every test, then the
# ThreadSanitizer configuration with the tests that serve the simulator from a thread.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(release asan tsan)

for kind in "${kinds[@]}"; do
  echo "== $kind build"
  scripts/build.sh "$kind"
  case "$kind" in
    release) dir=build; only=() ;;
    asan) dir=build-asan; only=() ;;
    # The test programs that serve the simulator from a thread (label "threads").
    tsan) dir=build-tsan; only=(-L threads) ;;
    *) echo "usage: scripts/test.sh [release|asan|tsan...]" >&2; exit 2 ;;
  esac
  echo "== $kind tests"
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900 "${only[@]}"
done
