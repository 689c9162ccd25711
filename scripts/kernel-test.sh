#!/usr/bin/env bash
# The Linux I2C bus against a real kernel: builds an initramfs with busybox, kestrin-cli, the
# check program and their shared libraries, and the i2c-dev, i2c-stub and at24 modules of
# Debian's kernel package (downloaded with apt-get, unpacked, never installed), boots it under
# QEMU with software emulation and reads the checks' results from the serial console.
#   scripts/kernel-test.sh KESTRIN_CLI CHECK_PROGRAM WORK_DIR
# Exit status 0 when every check passed, 1 when one failed, 77 when QEMU, busybox or the kernel
# package cannot be had.
set -euo pipefail

cli=$1 check=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "kernel test skipped: $*" >&2; exit 77; }

for tool in qemu-system-x86_64 cpio gzip dpkg-deb apt-get apt-cache ldd strip strings file timeout; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
done
busybox=/bin/busybox
[ -x "$busybox" ] && file -L "$busybox" | grep -q 'statically linked' ||
  skip "no static busybox (busybox-static)"

start=$(date +%s.%N)
mkdir -p "$work/deb"
# The kernel Debian's linux-image-amd64 stands for, as apt offers it.
package=$(apt-cache depends linux-image-amd64 2>/dev/null |
  awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
[ -n "$package" ] || skip "apt knows no linux-image-amd64"
deb=$(ls "$work/deb/${package}"_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
  (cd "$work/deb" && apt-get download -q "$package" >/dev/null 2>&1) ||
    skip "apt-get download $package failed (no network to the Debian mirror?)"
  deb=$(ls "$work/deb/${package}"_*.deb | head -n 1)
fi
kernel="$work/kernel"
if [ ! -f "$kernel/.unpacked" ] || [ "$(cat "$kernel/.unpacked")" != "$deb" ]; then
  rm -rf "$kernel"
  dpkg-deb -x "$deb" "$kernel"
  echo "$deb" >"$kernel/.unpacked"
fi
version=$(ls "$kernel/lib/modules" | head -n 1)
vmlinuz="$kernel/boot/vmlinuz-$version"

root="$work/root"
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules}
cp "$busybox" "$root/bin/busybox"
strip -o "$root/bin/kestrin-cli" "$cli"
strip -o "$root/bin/kernel_guest_check" "$check"
# Their shared libraries and the dynamic loader, at the paths the programs name.
for program in "$cli" "$check"; do
  ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done
# The modules and every module they depend on, in the order to load them.
order=()
add_module() {
  local file
  file=$(find "$kernel/lib/modules/$version" -name "$1.ko" -o -name "$(echo "$1" | tr _ -).ko" |
    head -n 1)
  [ -n "$file" ] || { echo "module $1 missing from $package" >&2; exit 1; }
  local deps
  deps=$(strings "$file" | sed -n 's/^depends=//p' | tr , ' ')
  for d in $deps; do add_module "$d"; done
  local name
  name=$(basename "$file")
  case " ${order[*]-} " in *" $name "*) ;; *) cp "$file" "$root/modules/"; order+=("$name") ;; esac
}
for m in i2c-dev at24 i2c-stub; do add_module "$m"; done
printf '%s\n' "${order[@]}" >"$root/modules/order"
cp "$here/kernel-guest-checks.sh" "$root/checks.sh"
cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu PATH=/bin
for m in $(cat /modules/order); do
  case $m in
    i2c-stub.ko) insmod /modules/$m chip_addr=0x50,0x51,0x52,0x53,0x54,0x55,0x56,0x57 ;;
    *) insmod /modules/$m ;;
  esac
done
sh /checks.sh
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$work/initramfs.gz"
built=$(date +%s.%N)

console="$work/console.log"
timeout 240 qemu-system-x86_64 -accel tcg -m 512 -nographic -no-reboot -monitor none -nic none \
  -kernel "$vmlinuz" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 rdinit=/init quiet loglevel=3" </dev/null >"$console" 2>&1 || true
done_at=$(date +%s.%N)

tr -d '\r' <"$console" >"$console.txt"
grep -a '^CHECK \|^TIME ' "$console.txt" || true
awk -v v="$version" -v s="$start" -v b="$built" -v d="$done_at" \
  'BEGIN { printf "kernel %s; initramfs built in %.1f s, guest ran in %.1f s\n", v, b - s, d - b }'
if ! grep -aq '^KERNEL-CHECKS-DONE ' "$console.txt"; then
  echo "the guest did not finish its checks; its console:" >&2
  tail -n 40 "$console.txt" >&2
  exit 1
fi
# The guest counts its failures.
if ! grep -aq '^KERNEL-CHECKS-DONE 0 failed$' "$console.txt" || grep -aq '^CHECK .* FAIL' "$console.txt"; then
  exit 1
fi
