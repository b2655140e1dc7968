#!/bin/bash
# The map check that every disk writer asks (bench_map_check) beside the
# check tools' own passes over the same records, on two 1 GiB volumes with
# 100,000 files each:
#   NTFS, filled through ntfs-3g: 100 folders of 1,000 small files (a third
#   of them resident), 20,000 more of 4 KiB and 20 files of about 1,000
#   pieces each (attribute lists, extension records); beside
#   `ntfsclone --save-image --metadata -O - IMAGE > /dev/null`, whose
#   cluster accounting is the same walk;
#   FAT32, filled by mcopy: the same tree; beside `fsck.fat -n`.
# Then two 16 GiB NTFS volumes whose $MFT claims 4 GiB of records: with
# $MFTMirr out of step (answered at once), and in step (read as far as
# $MFT stores, beside ntfsclone).
# Every round runs the four in a new random order with the images in the
# page cache; the medians of all rounds are printed. Needs root (FUSE).
#
#   bench/map_check_compare.sh [ROUNDS] [WORKDIR]   (build-release/bin/bench_map_check must exist)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bench="$here/build-release/bin/bench_map_check"
rounds="${1:-5}"
work="${2:-$(mktemp -d /var/tmp/mapcheck.XXXXXX)}"
ntfs="$work/ntfs.img" fat="$work/fat.img" tree="$work/tree" mnt="$work/mnt"
declare -A times

# 100 folders of 1,000 files: a third of 100 to 600 bytes, the rest 1 to 12 KiB.
make_tree() {
  python3 - "$1" <<'EOF'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(7)
for d in range(100):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        size = rnd.randint(100, 600) if f % 3 == 0 else rnd.randint(1024, 12288)
        with open(os.path.join(folder, "file%04d.dat" % f), "wb") as out:
            out.write(rnd.randbytes(size))
EOF
}

# 40,000 files of 4 KiB, a filler over the rest of the free space, every
# other small file deleted: the 20 large files written then fill the holes,
# in about 1,000 pieces each. The filler goes again.
fragment() {
  python3 - "$1" <<'EOF'
import errno, os, random, sys
root = os.path.join(sys.argv[1], "pieces")
os.makedirs(root, exist_ok=True)
rnd = random.Random(8)
block = rnd.randbytes(4096)
for i in range(40000):
    with open(os.path.join(root, "hole%05d" % i), "wb") as out:
        out.write(block)
chunk = bytes(1 << 20)
with open(os.path.join(root, "filler"), "wb", buffering=0) as out:
    try:
        while out.write(chunk):
            pass
    except OSError as e:
        if e.errno != errno.ENOSPC:
            raise
for i in range(0, 40000, 2):
    os.remove(os.path.join(root, "hole%05d" % i))
for n in range(20):
    with open(os.path.join(root, "big%02d.bin" % n), "wb") as out:
        out.write(rnd.randbytes(990 * 4096))
os.remove(os.path.join(root, "filler"))
EOF
}

if [[ ! -e "$ntfs" ]]; then
  truncate -s 1G "$ntfs"
  mkntfs -F -Q -q "$ntfs" >/dev/null 2>&1
  mkdir -p "$mnt"
  ntfs-3g -o no_detach "$ntfs" "$mnt" &
  mounter=$!
  for _ in $(seq 1 100); do mountpoint -q "$mnt" && break; sleep 0.1; done
  make_tree "$mnt"
  fragment "$mnt"
  umount "$mnt"
  wait "$mounter"
fi
if [[ ! -e "$fat" ]]; then
  truncate -s 1G "$fat"
  mkfs.fat -F 32 "$fat" >/dev/null
  rm -rf "$tree" && mkdir -p "$tree"
  make_tree "$tree"
  MTOOLS_SKIP_CHECK=1 mcopy -s -i "$fat" "$tree"/* ::
  rm -rf "$tree"
fi

# A 16 GiB NTFS whose $MFT claims 4 GiB of records, all initialized, in
# clusters marked used; record 0's copy in $MFTMirr left as it was (out of step) or made to
# follow (in step).
claim_large_mft() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
image, follow = sys.argv[1], sys.argv[2] == "in-step"
f = open(image, "r+b")
def at(off, n): f.seek(off); return bytearray(f.read(n))
def put(off, b): f.seek(off); f.write(b)
boot = at(0, 512)
cluster = struct.unpack_from("<H", boot, 11)[0] * boot[13]
total = struct.unpack_from("<Q", boot, 40)[0] // boot[13]
mft, mirror = struct.unpack_from("<QQ", boot, 48)
per = struct.unpack_from("<b", boot, 64)[0]
rec = 1 << -per if per < 0 else per * cluster
def record(n):
    r = at(mft * cluster + n * rec, rec)
    usa, count = struct.unpack_from("<HH", r, 4)
    for i in range(1, count):
        r[i * 512 - 2:i * 512] = r[usa + 2 * i:usa + 2 * i + 2]
    return r
def seal(r):
    usa, count = struct.unpack_from("<HH", r, 4)
    for i in range(1, count):
        r[usa + 2 * i:usa + 2 * i + 2] = r[i * 512 - 2:i * 512]
        r[i * 512 - 2:i * 512] = r[usa:usa + 2]
    return r
def attribute(r, kind):
    a = struct.unpack_from("<H", r, 20)[0]
    while struct.unpack_from("<I", r, a)[0] != kind:
        a += struct.unpack_from("<I", r, a + 4)[0]
    return a
def runs(r, a):
    p, lcn, out = a + struct.unpack_from("<H", r, a + 32)[0], 0, []
    while r[p]:
        nl, no = r[p] & 15, r[p] >> 4
        length = int.from_bytes(r[p + 1:p + 1 + nl], "little")
        lcn += int.from_bytes(r[p + 1 + nl:p + 1 + nl + no], "little", signed=True)
        out.append((lcn, length)); p += 1 + nl + no
    return out
clusters = 1 << 20
r = record(0)
a = attribute(r, 0x80)
old = struct.unpack_from("<I", r, a + 4)[0]
pairs_at = struct.unpack_from("<H", r, a + 32)[0]
own = struct.unpack_from("<Q", r, a + 24)[0] + 1
far = total - 16 - (clusters - own)
def pair(count, lcn):
    length = count.to_bytes(8, "little").rstrip(b"\0") or b"\0"
    offset = lcn.to_bytes(8, "little", signed=True)
    while len(offset) > 1 and ((offset[-1] == 0 and offset[-2] < 0x80) or (offset[-1] == 0xFF and offset[-2] >= 0x80)):
        offset = offset[:-1]
    return bytes([len(offset) << 4 | len(length)]) + length + offset
# Its own run, then free clusters at the volume's end: nothing named twice.
pairs = pair(own, mft) + pair(clusters - own, far - mft) + b"\0"
pairs += b"\0" * ((-(pairs_at + len(pairs))) % 8)
used = struct.unpack_from("<I", r, 24)[0]
body = r[:a + pairs_at] + pairs + r[a + old:used]
r = body + bytearray(rec - len(body))
struct.pack_into("<I", r, 24, len(body))
struct.pack_into("<I", r, a + 4, pairs_at + len(pairs))
struct.pack_into("<QQ", r, a + 16, 0, clusters - 1)
struct.pack_into("<QQQ", r, a + 40, clusters * cluster, clusters * cluster, clusters * cluster)
# Those clusters marked used in $Bitmap.
places = runs(record(6), attribute(record(6), 0x80))
bits = b"".join(at(lcn * cluster, length * cluster) for lcn, length in places)
bits = bytearray(bits)
for c in range(far, far + clusters - own):
    bits[c >> 3] |= 1 << (c & 7)
done = 0
for lcn, length in places:
    put(lcn * cluster, bits[done:done + length * cluster]); done += length * cluster
r = seal(r)
put(mft * cluster, r)
if follow: put(mirror * cluster, r)
EOF
}
for kind in out-of-step in-step; do
  hostile="$work/claim-$kind.img"
  if [[ ! -e "$hostile" ]]; then
    truncate -s 16G "$hostile"
    mkntfs -F -Q -q "$hostile" >/dev/null 2>&1
    claim_large_mft "$hostile" "$kind"
  fi
done

echo "NTFS: $("$bench" "$ntfs" | head -1)   FAT32: $("$bench" "$fat" | head -1)"
ntfsclone --save-image --metadata -O - "$ntfs" >/dev/null 2>&1 || { echo "ntfsclone refuses the NTFS volume"; exit 1; }
fsck.fat -n "$fat" >/dev/null || { echo "fsck.fat finds fault with the FAT32 volume"; exit 1; }
cat "$ntfs" "$fat" >/dev/null  # into the page cache

seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; echo "$(date +%s.%N) - $s" | bc; }
run() {
  case "$1" in
    ours-ntfs) seconds "$bench" "$ntfs" ;;
    ntfsclone) seconds bash -c "ntfsclone --save-image --metadata -O - '$ntfs' > /dev/null" ;;
    ours-fat) seconds "$bench" "$fat" ;;
    fsck.fat) seconds fsck.fat -n "$fat" ;;
  esac
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  for m in $(printf '%s\n' ours-ntfs ntfsclone ours-fat fsck.fat | shuf); do
    t=$(run "$m")
    times[$m]+="$t "
    echo "round $r $m $t s"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for m in ours-ntfs ntfsclone ours-fat fsck.fat; do
  printf '%-10s median %s s  (%s)\n' "$m" "$(echo ${times[$m]} | tr ' ' '\n' | median)" "${times[$m]}"
done
on=$(echo ${times[ours-ntfs]} | tr ' ' '\n' | median)
cn=$(echo ${times[ntfsclone]} | tr ' ' '\n' | median)
of=$(echo ${times[ours-fat]} | tr ' ' '\n' | median)
ff=$(echo ${times[fsck.fat]} | tr ' ' '\n' | median)
echo "ours / ntfsclone: $(echo "scale=3; $on / $cn" | bc)"
echo "ours / fsck.fat:  $(echo "scale=3; $of / $ff" | bc)"

# A damaged header answered at once; one whose mirror follows read no
# longer than ntfsclone reads it.
out="$work/claim-out-of-step.img" in="$work/claim-in-step.img"
echo "claim, mirror out of step: $("$bench" "$out" | head -1)"
echo "claim, mirror out of step: ours $(seconds "$bench" "$out") s"
echo "claim, mirror in step: $("$bench" "$in" | head -1)"
echo "claim, mirror in step: ours $(seconds "$bench" "$in") s, ntfsclone $(seconds bash -c "ntfsclone --save-image --metadata -O - '$in' > /dev/null") s"
