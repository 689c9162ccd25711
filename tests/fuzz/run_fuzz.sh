#!/usr/bin/env bash
# Builds the Intel HEX import fuzz target with clang and runs it: tests/fuzz/run_fuzz.sh [seconds]
# Inputs that crash it land in build-fuzz/artifacts/; keep each as a case of a normal test.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIN_BUILD_APP=OFF -DKESTRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_import_hex_lines

mkdir -p "$dir/corpus" "$dir/artifacts"
cp -n tests/fuzz/corpus/* "$dir/corpus/"
"$dir/tests/fuzz/fuzz_import_hex_lines" -max_total_time="$seconds" -dict=tests/fuzz/hex.dict \
  -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus"
