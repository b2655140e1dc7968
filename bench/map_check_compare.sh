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
