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

# The chip jobs of kestrin-cli on the adapter, an AT24C16A of the eight devices, judged by the
# kernel's at24 driver bound to it as one 24c16 (its eeprom file the whole chip), with bytes
# changed behind kestrin-cli's back by i2cset. A command that hangs is ended after 60 s (status
# 143), failing its check.
sysfs=/sys/bus/i2c/devices
echo 0x53 >"$sysfs/i2c-$n/delete_device"
eeprom=$sysfs/$n-0050/eeprom
bind_at24() { echo "$1 $2" >"$sysfs/i2c-$n/new_device"; }
unbind_at24() { echo "$1" >"$sysfs/i2c-$n/delete_device"; }
# The chip as at24 reads it, into the file $1.
at24_copy() {
  bind_at24 24c16 0x50
  cat "$eeprom" >"$1"
  unbind_at24 0x50
}
cli() { timeout 60 kestrin-cli "$@"; }
chip="--port $dev --chip AT24C16A --quiet"
ff() { dd if=/dev/zero bs="$1" count=1 2>/dev/null | tr '\000' '\377'; }
# $1 with the bytes of the file $3 at offset $2, into $4.
splice() {
  cp "$1" "$4"
  dd if="$3" of="$4" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
# The byte at offset $2 of the file $1, in decimal.
byte_at() { dd if="$1" bs=1 skip="$2" count=1 2>/dev/null | od -An -tu1 | tr -d ' '; }
# The chip's byte at $1 (an offset in the AT24C16A) set to $2, behind the tool's back (i2cset
# takes hexadecimal).
poke() {
  i2cset -y "$n" "$(printf '0x%02x' $((0x50 + $1 / 256)))" "$(printf '0x%02x' $(($1 % 256)))" \
    "$(printf '0x%02x' "$2")" || bad poke "i2cset at $1 failed"
}

dd if=/dev/urandom of=/tmp/image bs=2048 count=1 2>/dev/null
cli write $chip /tmp/image 2>/tmp/err
status=$?
at24_copy /tmp/chip
[ $status = 0 ] && cmp -s /tmp/image /tmp/chip && ok cli-write-at24 ||
  bad cli-write-at24 "status $status $(cat /tmp/err) $(cmp /tmp/image /tmp/chip 2>&1)"

rm -f /tmp/back
cli read $chip -o /tmp/back 2>/tmp/err
status=$?
[ $status = 0 ] && cmp -s /tmp/image /tmp/back && ok cli-read || bad cli-read "status $status $(cat /tmp/err)"
# The adapter by its other names: i2c-N and as the port list shows it.
read_as() {
  rm -f /tmp/back
  cli read --port "$2" --chip AT24C16A --quiet -o /tmp/back 2>/tmp/err
  status=$?
  [ $status = 0 ] && cmp -s /tmp/image /tmp/back && ok "$1" || bad "$1" "status $status $(cat /tmp/err)"
}
read_as cli-read-i2c-n "i2c-$n"
read_as cli-read-as-listed "i2c-$n (SMBus stub driver)"
# A fixed read-ahead is the bridge's; on an adapter it changes nothing.
rm -f /tmp/back
cli read $chip --read-ahead 3 -o /tmp/back 2>/tmp/err
status=$?
[ $status = 0 ] && cmp -s /tmp/image /tmp/back && ok cli-read-ahead-ignored ||
  bad cli-read-ahead-ignored "status $status $(cat /tmp/err)"
# A range across a block's end: just its bytes, in a file of its own length.
rm -f /tmp/back
cli read $chip --range 0x1f5:0x213 -o /tmp/back 2>/tmp/err
status=$?
dd if=/tmp/image of=/tmp/want bs=1 skip=$((0x1f5)) count=31 2>/dev/null
[ $status = 0 ] && cmp -s /tmp/want /tmp/back && ok cli-read-range ||
  bad cli-read-range "status $status $(cat /tmp/err) $(wc -c </tmp/back)"

cli verify $chip /tmp/image >/tmp/out 2>/tmp/err
status=$?
[ $status = 0 ] && ok cli-verify || bad cli-verify "status $status $(cat /tmp/out /tmp/err)"
# One byte changed behind the tool's back, in the fourth block: found, and only it.
old=$(byte_at /tmp/image $((0x321)))
new=$(((old + 0x5a) % 256))
poke $((0x321)) "$new"
cli verify $chip /tmp/image >/tmp/out 2>/tmp/err
status=$?
[ $status = 1 ] && grep -q "^1 bytes differ" /tmp/out && grep -qi "0x0321: expected 0x$(printf "%02x" "$old"), read 0x$(printf "%02x" "$new")" /tmp/out &&
  [ "$(grep -c ': expected' /tmp/out)" = 1 ] && ok cli-verify-finds-byte ||
  bad cli-verify-finds-byte "status $status $(cat /tmp/out /tmp/err)"

cli erase $chip 2>/tmp/err
status=$?
at24_copy /tmp/chip
ff 2048 >/tmp/blank
[ $status = 0 ] && cmp -s /tmp/blank /tmp/chip && ok cli-erase ||
  bad cli-erase "status $status $(cat /tmp/err) $(cmp /tmp/blank /tmp/chip 2>&1)"
cli blank $chip >/tmp/out 2>/tmp/err
status=$?
[ $status = 0 ] && ok cli-blank || bad cli-blank "status $status $(cat /tmp/out /tmp/err)"
poke $((0x7ff)) 0
cli blank $chip >/tmp/out 2>/tmp/err
status=$?
[ $status = 1 ] && grep -qi "07ff" /tmp/out && [ "$(wc -l </tmp/out)" = 2 ] && ok cli-blank-finds-byte ||
  bad cli-blank-finds-byte "status $status $(cat /tmp/out /tmp/err)"

# A range write from a file of the range's length, not on page boundaries and across a block's
# end: those bytes and no others.
at24_copy /tmp/before
dd if=/dev/urandom of=/tmp/part bs=31 count=1 2>/dev/null
cli write $chip --range 0x1f5:0x213 /tmp/part 2>/tmp/err
status=$?
at24_copy /tmp/chip
splice /tmp/before $((0x1f5)) /tmp/part /tmp/want
[ $status = 0 ] && cmp -s /tmp/want /tmp/chip && ok cli-write-range ||
  bad cli-write-range "status $status $(cat /tmp/err) $(cmp /tmp/want /tmp/chip 2>&1)"
# The same byte by byte.
cp /tmp/chip /tmp/before
dd if=/dev/urandom of=/tmp/part bs=7 count=1 2>/dev/null
cli write $chip --byte-mode --range 0x3fe:0x404 /tmp/part 2>/tmp/err
status=$?
at24_copy /tmp/chip
splice /tmp/before $((0x3fe)) /tmp/part /tmp/want
[ $status = 0 ] && cmp -s /tmp/want /tmp/chip && ok cli-write-range-bytes ||
  bad cli-write-range-bytes "status $status $(cat /tmp/err) $(cmp /tmp/want /tmp/chip 2>&1)"

# Changed-only: the chip holds the image but for three bytes in three pages of three blocks;
# the write puts the image back and says it wrote three pages.
cli write $chip /tmp/image 2>/dev/null
for at in 5 $((0x3a0)) $((0x7ff)); do
  poke $at $((255 - $(byte_at /tmp/image $at)))
done
cli write --port "$dev" --chip AT24C16A --changed-only /tmp/image 2>/tmp/err
status=$?
at24_copy /tmp/chip
[ $status = 0 ] && cmp -s /tmp/image /tmp/chip && grep -q "wrote 3 changed pages" /tmp/err &&
  ok cli-changed-only ||
  bad cli-changed-only "status $status $(cat /tmp/err) $(cmp /tmp/image /tmp/chip 2>&1)"
cli write --port "$dev" --chip AT24C16A --changed-only /tmp/image 2>/tmp/err
status=$?
[ $status = 0 ] && grep -q "wrote 0 changed pages" /tmp/err && ok cli-changed-only-nothing ||
  bad cli-changed-only-nothing "status $status $(cat /tmp/err)"

# Held: with at24 bound to one block, a write is refused naming the driver and how to free the
# address, and nothing is written, in that block or before it.
at24_copy /tmp/before
bind_at24 24c02 0x52
dd if=/dev/urandom of=/tmp/other bs=2048 count=1 2>/dev/null
cli write $chip /tmp/other 2>/tmp/err
status=$?
unbind_at24 0x52
at24_copy /tmp/chip
[ $status = 3 ] && grep -q "at24" /tmp/err && grep -q "echo $n-0052 > /sys/bus/i2c/drivers/at24/unbind" /tmp/err &&
  cmp -s /tmp/before /tmp/chip && ok cli-held-write ||
  bad cli-held-write "status $status $(cat /tmp/err) $(cmp /tmp/before /tmp/chip 2>&1)"
cp /tmp/chip /tmp/before
bind_at24 24c16 0x50
cli write $chip /tmp/other 2>/tmp/err
status=$?
cmp -s /tmp/before "$eeprom"
same=$?
# The driver's further blocks are held by dummy clients: what frees them is at24's at 0x50.
free="the kernel driver at24 holds it (unbind it with 'echo $n-0050 > /sys/bus/i2c/drivers/at24/unbind'"
cli scan --port "$dev" >/dev/null 2>/tmp/scan
cli read $chip --range 0x300:0x30f -o /tmp/range 2>/tmp/rangeerr
unbind_at24 0x50
[ $status = 3 ] && grep -q "at24" /tmp/err && [ $same = 0 ] && ok cli-held-whole ||
  bad cli-held-whole "status $status same $same $(cat /tmp/err)"
grep -qF "0x53 not probed: $free" /tmp/scan && ok scan-names-the-owner ||
  bad scan-names-the-owner "$(cat /tmp/scan)"
grep -qF "0x53 cannot be used: $free" /tmp/rangeerr && [ ! -e /tmp/range ] &&
  ok held-block-names-the-owner || bad held-block-names-the-owner "$(cat /tmp/rangeerr)"

# A kind with blocks at the address its pins give: an AT24C04 at 0x56 is the devices 0x56 and
# 0x57, as at24 sees them.
dd if=/dev/urandom of=/tmp/small bs=512 count=1 2>/dev/null
cli write --port "$dev" --chip AT24C04 --address 0x56 --quiet /tmp/small 2>/tmp/err
status=$?
bind_at24 24c04 0x56
cat "$sysfs/$n-0056/eeprom" >/tmp/chip
unbind_at24 0x56
[ $status = 0 ] && cmp -s /tmp/small /tmp/chip && ok cli-write-at-address ||
  bad cli-write-at-address "status $status $(cat /tmp/err) $(cmp /tmp/small /tmp/chip 2>&1)"
# A production write: the chip gets the image with its serial number stamped in, and a log row.
dd if=/tmp/small of=/tmp/part bs=256 count=1 2>/dev/null
rm -f /tmp/log.csv
cli write --port "$dev" --chip AT24C02 --address 0x54 --serial 0x10:4:be --serial-start 0x0a0b0c0d \
  --log /tmp/log.csv /tmp/part 2>/tmp/err
status=$?
printf '\012\013\014\015' >/tmp/serial
splice /tmp/part 16 /tmp/serial /tmp/want
bind_at24 24c02 0x54
cat "$sysfs/$n-0054/eeprom" >/tmp/chip
unbind_at24 0x54
[ $status = 0 ] && cmp -s /tmp/want /tmp/chip && grep -q ",$dev,168496141,OK," /tmp/log.csv &&
  ok cli-production-write ||
  bad cli-production-write "status $status $(cat /tmp/err /tmp/log.csv) $(cmp /tmp/want /tmp/chip 2>&1)"

# Timing: one job of each kind on the whole chip (write and erase without their read-back,
# which verify and blank time), printed, never judged; only that each job did its work.
statuses=
timed() {
  kernel_guest_check time "$1 AT24C16A 2048 bytes" timeout 60 kestrin-cli "$@" $chip
  statuses="$statuses $?"
}
# What starting the program alone takes, to set the jobs' figures beside.
kernel_guest_check time "start kestrin-cli --version" kestrin-cli --version
timed write --no-verify /tmp/image
timed read -o /tmp/back
timed verify /tmp/image
timed erase --no-verify
timed blank
[ "$statuses" = " 0 0 0 0 0" ] && cmp -s /tmp/image /tmp/back && ok timed-jobs ||
  bad timed-jobs "statuses$statuses"

# Presence: the stub again without the device at 0x57. A chip whose address has nothing behind
# it is told so, with status 3, nothing read is saved, and a file of that name stays as it was;
# the AT24C16A's last block answers no more: the read stops there, and no file is saved.
rmmod i2c-stub
insmod /modules/i2c-stub.ko chip_addr=0x50,0x51,0x52,0x53,0x54,0x55,0x56
n=
for d in /sys/class/i2c-dev/i2c-*; do
  [ "$(cat "$d/name")" = "SMBus stub driver" ] && n=${d##*/i2c-}
done
dev=/dev/i2c-$n
rm -f /tmp/absent
cli read --port "$dev" --chip AT24C02 --address 0x57 -o /tmp/absent 2>/tmp/err
status=$?
[ $status = 3 ] && grep -q "no chip answers at 0x57" /tmp/err && [ ! -e /tmp/absent ] &&
  ok cli-no-chip || bad cli-no-chip "status $status $(cat /tmp/err) $(ls /tmp/absent 2>&1)"
echo kept >/tmp/kept
cli read --port "$dev" --chip AT24C02 --address 0x57 -o /tmp/kept 2>/dev/null
status=$?
[ $status = 3 ] && [ "$(cat /tmp/kept)" = kept ] && ok cli-no-chip-keeps-file ||
  bad cli-no-chip-keeps-file "status $status $(cat /tmp/kept)"
dd if=/tmp/image of=/tmp/small bs=256 count=1 2>/dev/null
cli verify --port "$dev" --chip AT24C02 --address 0x57 /tmp/small >/tmp/out 2>/tmp/err
status=$?
[ $status = 3 ] && grep -q "no chip answers at 0x57" /tmp/err && ok cli-no-chip-verify ||
  bad cli-no-chip-verify "status $status $(cat /tmp/out /tmp/err)"
cli read --port "$dev" --chip AT24C16A -o /tmp/absent 2>/tmp/err
status=$?
[ $status = 3 ] && grep -q "0x57" /tmp/err && [ ! -e /tmp/absent ] && ok cli-block-missing ||
  bad cli-block-missing "status $status $(cat /tmp/err) $(ls /tmp/absent 2>&1)"
# A write finds that out before its first byte: the blocks that answer stay as they were (the
# stub starts all zero).
cli write $chip /tmp/image 2>/tmp/err
status=$?
cli read --port "$dev" --chip AT24C08A --quiet -o /tmp/chip 2>/dev/null
dd if=/dev/zero of=/tmp/zero bs=1024 count=1 2>/dev/null
[ $status = 3 ] && grep -q "no chip answers at 0x57" /tmp/err && cmp -s /tmp/zero /tmp/chip &&
  ok cli-block-missing-write || bad cli-block-missing-write "status $status $(cat /tmp/err)"

echo "KERNEL-CHECKS-DONE $failed failed"
