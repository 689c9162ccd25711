#!/usr/bin/env bash
# Installs the Debian packages Kestrin needs to build, run and test; skips what is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libgl-dev libjpeg62-turbo-dev fonts-liberation
  zlib1g-dev libinih-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  binutils srecord
  clang clang-tidy libclang-rt-14-dev
  dpkg-dev file
  qemu-system-x86 busybox-static cpio
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# The kernel test downloads the kernel package apt offers: its lists must know it.
updated=0
if ! apt-cache show linux-image-amd64 >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  updated=1
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
[ "$updated" = 1 ] || $SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
