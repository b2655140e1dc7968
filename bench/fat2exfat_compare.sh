#!/bin/bash
# The in-place conversion of a 4 GiB FAT32 volume half full of mixed files,
# side by side with what a user would do by hand: copy the files out with
# mtools, mkfs.exfat, mount the new volume with the exFAT FUSE driver (over a
# loop device) and copy the files back. Both start from the same image; the
# page cache is dropped before each. Needs root (loop device, FUSE).
#
#   bench/fat2exfat_compare.sh [WORKDIR]        (build-release/bin/bench_fat2exfat must exist)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bench="$here/build-release/bin/bench_fat2exfat"
work="${1:-$(mktemp -d /var/tmp/fat2exfat.XXXXXX)}"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$work"
img="$work/source.img"

if [ ! -f "$img" ]; then
  truncate -s 4G "$img"
  mkfs.fat -F 32 -n MIXED "$img" >/dev/null
  src="$work/files"
  rm -rf "$src"; mkdir -p "$src"
  # About 2 GiB: a few large files, many middle-sized ones, many small ones, in folders.
  for i in $(seq 1 6); do head -c $((200 << 20)) /dev/urandom > "$src/large$i.bin"; done
  for d in $(seq 1 20); do
    mkdir -p "$src/folder$d/inner"
    for i in $(seq 1 20); do head -c $((1 << 20)) /dev/urandom > "$src/folder$d/middle$i.dat"; done
    for i in $(seq 1 100); do head -c $((RANDOM * 2)) /dev/urandom > "$src/folder$d/inner/small$i.txt"; done
  done
  mcopy -s -i "$img" "$src"/* ::
  rm -rf "$src"
fi
echo "source: $(du -h --apparent-size "$img" | cut -f1) image, $(mdir -/ -i "$img" :: | tail -1)"

drop() { sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true; }

# In place.
cp --sparse=always "$img" "$work/inplace.img"
drop
start=$(date +%s.%N)
"$bench" "$work/inplace.img" | tail -1
inplace=$(echo "$(date +%s.%N) - $start" | bc)

# By hand.
cp --sparse=always "$img" "$work/byhand.img"
drop
start=$(date +%s.%N)
rm -rf "$work/out"; mkdir "$work/out"
mcopy -s -n -i "$work/byhand.img" ::* "$work/out/"
mkfs.exfat -L MIXED "$work/byhand.img" >/dev/null
loop=$(losetup -f --show "$work/byhand.img")
mkdir -p "$work/mnt"
mount.exfat-fuse "$loop" "$work/mnt"
cp -r "$work/out/." "$work/mnt/"
sync
fusermount -u "$work/mnt"
losetup -d "$loop"
byhand=$(echo "$(date +%s.%N) - $start" | bc)
rm -rf "$work/out"

fsck.exfat -n "$work/inplace.img" | tail -1
printf 'in place: %.2f s; by hand: %.2f s; ratio %.4f\n' "$inplace" "$byhand" "$(echo "$inplace / $byhand" | bc -l)"
