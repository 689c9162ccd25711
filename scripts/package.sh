#!/usr/bin/env bash
# Builds the Debian package: build/kestrin_<version>_amd64.deb (release build, stripped, with
# its dependencies found by dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release
(cd build && cpack -G DEB >/dev/null)
ls build/kestrin_*_amd64.deb
