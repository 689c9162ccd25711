#!/usr/bin/env bash
# Installs what is missing, builds Kestrin and starts it in the current directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start Kestrin under a virtual one with: xvfb-run -a scripts/run.sh"
  exit 1
fi

cd build/app
exec ./kestrin "$@"
