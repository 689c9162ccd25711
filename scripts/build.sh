#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [release|asan|tsan|clang]
#   release  build/       optimised with debug information
#   clang    build-clang/ the same, compiled by clang (and its fuzz target; see tests/fuzz)
#   asan     build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     build-tsan/  ThreadSanitizer, without the window program (Qt is not instrumented)
# KESTRIN_WERROR=1 in the environment turns compiler warnings into errors (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
case "$kind" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BUILD_BENCH=OFF) ;;
  tsan) dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_TSAN=ON
          -DKESTRIN_BUILD_APP=OFF -DKESTRIN_BUILD_BENCH=OFF) ;;
  clang) dir=build-clang; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang
          -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: scripts/build.sh [release|asan|tsan|clang]" >&2; exit 2 ;;
esac

if [ "${KESTRIN_WERROR:-0}" = 1 ]; then flags+=(-DKESTRIN_WERROR=ON); else flags+=(-DKESTRIN_WERROR=OFF); fi

# A compiler cache, where one is installed, makes rebuilds in other folders cheap.
if command -v ccache >/dev/null; then flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
