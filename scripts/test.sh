#!/usr/bin/env bash
# Installs what is missing, builds the plain and the sanitizer configuration, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for kind in release asan; do
  echo "== $kind build"
  scripts/build.sh "$kind"
  dir=build; [ "$kind" = asan ] && dir=build-asan
  echo "== $kind tests"
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900
done
