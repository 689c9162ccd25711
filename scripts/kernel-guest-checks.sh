# The checks run in the test kernel's guest (busybox sh), each printing "CHECK name ok" or
# "CHECK name FAIL ..." on a line of its own, then "KERNEL-CHECKS-DONE N failed". i2c-stub gives
# an SMBus adapter with eight 256-byte devices at 0x50 to 0x57. Job timings are printed as
# "TIME kind chip N bytes T ms".
failed=0
ok() { echo "CHECK $1 ok"; }
bad() {
  failed=$((failed + 1))
  echo "CHECK $1 FAIL: $(printf '%s' "$2" | tr '\n' ' ')"
}
# The console holds the firmware's last line until the first newline.
echo

n=
for d in /sys/class/i2c-dev/i2c-*; do
  [ "$(cat "$d/name")" = "SMBus stub driver" ] && n=${d##*/i2c-}
done
dev=/dev/i2c-$n
[ -n "$n" ] && [ -c "$dev" ] && ok adapter || bad adapter "no i2c-stub adapter under /dev"

# Every device answers, and nothing does where none is.
got=$(kestrin-cli scan --port "$dev" 2>&1)
want=$(printf '0x50\n0x51\n0x52\n0x53\n0x54\n0x55\n0x56\n0x57')
[ "$got" = "$want" ] && ok scan || bad scan "$got"
got=$(kernel_guest_check probe "$dev" 0x58)
case $got in not-acknowledged*) ok absent ;; *) bad absent "$got" ;; esac

# Detect, with reads only. Blank (i2c-stub's devices start all zero): the eight addresses alone
# tell an AT24C16A, the contents nothing more; asked at a later block, the same chip.
got=$(kestrin-cli detect --port "$dev" 2>/tmp/note)
[ "$got" = "AT24C16A 0x50" ] && grep -q "block length not told" /tmp/note && ok detect-blank ||
  bad detect-blank "$got $(cat /tmp/note)"
got=$(kestrin-cli detect --port "$dev" --address 0x53 2>/dev/null)
[ "$got" = "AT24C16A 0x50" ] && ok detect-at-a-block || bad detect-at-a-block "$got"
# With contents that differ from place to place, the width and the block length are told too;
# and the contents are as they were.
k=0
while [ $k -lt 40 ]; do
  i2cset -y "$n" 0x50 "$(printf '0x%02x' $k)" "$(printf '0x%02x' $((k * 37 % 256)))"
  k=$((k + 1))
done
i2cdump -y "$n" 0x50 b >/tmp/before 2>&1
got=$(kestrin-cli detect --port "$dev" 2>/tmp/note)
want="the chip at 0x50 answers on 8 addresses; one word-address byte; 256 bytes a block"
[ "$got" = "AT24C16A 0x50" ] && grep -q "$want" /tmp/note && ok detect-contents ||
  bad detect-contents "$got $(cat /tmp/note)"
i2cdump -y "$n" 0x50 b >/tmp/after 2>&1
cmp -s /tmp/before /tmp/after && ok detect-writes-nothing || bad detect-writes-nothing "$(diff /tmp/before /tmp/after)"

# An SMBus adapter: I2C-block calls where they can address the chip, byte calls elsewhere.
got=$(kernel_guest_check plan "$dev")
want="plain-i2c no write0 current-bytes read0 current-bytes write1 i2c-block read1 i2c-block write2 i2c-block read2 current-bytes probe current-bytes"
[ "$got" = "$want" ] && ok functionality || bad functionality "$got"

# A block read through the Linux bus gives what i2cget gives, byte by byte. (Busybox's i2cset
# and i2cget read their data address as hexadecimal.)
hex() { printf '0x%02x' "$1"; }
k=0
for v in 0xa5 0x3c 0x00 0xff 0x12 0x80 0x7e 0x01; do
  i2cset -y "$n" 0x51 "$(hex $((0x10 + k)))" "$v"
  k=$((k + 1))
done
kernel_guest_check read "$dev" 0x51 0x0c 20 >/tmp/ours
: >/tmp/theirs
k=0
while [ $k -lt 20 ]; do
  i2cget -y "$n" 0x51 "$(hex $((0x0c + k)))" >>/tmp/theirs
  k=$((k + 1))
done
cmp -s /tmp/ours /tmp/theirs && grep -qx 0xa5 /tmp/ours && ok read-as-i2cget ||
  bad read-as-i2cget "$(paste /tmp/ours /tmp/theirs | tr '\n' ' ')"

# A write by pages through the Linux bus, judged by the kernel's at24 driver bound over it;
# once bound, the address is the driver's and the bus says so.
dd if=/dev/urandom of=/tmp/image bs=256 count=1 2>/dev/null
got=$(kernel_guest_check write "$dev" 0x53 0 /tmp/image)
[ "$got" = "acknowledged" ] && ok write || bad write "$got"
echo 24c02 0x53 >"/sys/bus/i2c/devices/i2c-$n/new_device"
eeprom=/sys/bus/i2c/devices/$n-0053/eeprom
cmp -s /tmp/image "$eeprom" && ok at24-judges-write || bad at24-judges-write "$(ls -l "$eeprom" 2>&1)"
got=$(kernel_guest_check probe "$dev" 0x53)
[ "$got" = "held at24" ] && ok held-by-at24 || bad held-by-at24 "$got"
got=$(kestrin-cli scan --port "$dev" 2>&1 >/dev/null)
case $got in
  *"kernel driver at24 holds it"*"echo $n-0053 > /sys/bus/i2c/drivers/at24/unbind"*) ok scan-names-at24 ;;
  *) bad scan-names-at24 "$got" ;;
esac
# Detect takes the address at24 holds as the chip's own, not probed, and names the driver.
got=$(kestrin-cli detect --port "$dev" 2>/tmp/note)
[ "$got" = "AT24C16A 0x50" ] && grep -q "kernel driver at24 holds it" /tmp/note &&
  ok detect-beside-at24 || bad detect-beside-at24 "$got $(cat /tmp/note)"


echo "KERNEL-CHECKS-DONE $failed failed"
