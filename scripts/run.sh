#!/usr/bin/env bash
# Installs what is missing, builds Kestrin and starts it, with the bridge simulator beside it.
#
# The simulator stands in for the Tolvane bridge with one chip on its bus (AT24C02, or the chip
# named in TOLVANE_CHIP, e.g. TOLVANE_CHIP=AT24C512). It answers on a pseudo-terminal that
# build/tolvane points to; the chip's contents are kept in build/tolvane-<chip>.bin between runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start Kestrin under a virtual one with: xvfb-run -a scripts/run.sh"
  exit 1
fi

chip=${TOLVANE_CHIP:-AT24C02}
port="$PWD/build/tolvane"
image="$PWD/build/tolvane-${chip//\//_}.bin"
output="$PWD/build/tolvane-sim.out"
build/tools/tolvane-sim/tolvane-sim --chip "$chip" --image "$image" --link "$port" \
  >"$output" 2>/dev/null &
sim=$!
# The simulator saves the chip when it is told to stop.
trap 'kill -TERM "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s "$output" ] && break
  kill -0 "$sim" 2>/dev/null || { echo "The bridge simulator did not start."; exit 1; }
  sleep 0.1
done

echo "Bridge simulator running with the chip $chip on its bus, on the port $port."
echo "Kestrin starts with that port and chip: press Connect, then Read Chip or Write Chip."

cd build/app
./kestrin --port "$port" --chip "$chip" "$@"
