#!/usr/bin/env bash
# Writes FAT32 volume starts for fuzz_fat32 into folder $1: a tree with long
# and short names, a label, nested folders, a fragmented file and an empty
# one, at 512- and at 4096-byte sectors. The tree is made by mtools on a
# volume large enough to count as FAT32, then moved onto a FAT of 256
# clusters (the clusters in use are the first few), so a seed is small. The
# first byte of a seed picks the fuzzer's device block size (0: 512, 1: 4096).
set -euo pipefail
out=${1:?usage: make_fat32_seeds.sh FOLDER}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export MTOOLS_SKIP_CHECK=1

fill() {  # image
  local img=$1
  mmd -i "$img" ::/Folder ::/Folder/Inner ::/"Long folder name"
  printf 'hello\n' >"$tmp/small"
  head -c 3000 /dev/zero | tr '\0' 'a' >"$tmp/three"
  : >"$tmp/empty"
  mcopy -i "$img" "$tmp/small" ::/README.TXT
  mcopy -i "$img" "$tmp/three" "::/A rather long file name.text"
  mcopy -i "$img" "$tmp/small" ::/Folder/Inner/Überall.txt
  mcopy -i "$img" "$tmp/empty" ::/"Long folder name"/empty
  mcopy -i "$img" "$tmp/small" ::/Folder/gap
  mcopy -i "$img" "$tmp/small" ::/Folder/after
  mdel -i "$img" ::/Folder/gap
  mcopy -i "$img" "$tmp/three" ::/Folder/fragmented.bin  # through the gap and on
}

truncate -s 40M "$tmp/fat32-512"
mkfs.fat -F 32 -s 1 -n SEED512 "$tmp/fat32-512" >/dev/null
fill "$tmp/fat32-512"
truncate -s 300M "$tmp/fat32-4096"
mkfs.fat -F 32 -S 4096 -s 1 -R 8 -n SEED4K "$tmp/fat32-4096" >/dev/null
fill "$tmp/fat32-4096"
fsck.fat -n "$tmp/fat32-512" >/dev/null
fsck.fat -n "$tmp/fat32-4096" >/dev/null

python3 - "$tmp" "$out" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
CLUSTERS = 256
for name, block in (("fat32-512", 0), ("fat32-4096", 1)):
    src = open(f"{tmp}/{name}", "rb").read()
    bps, spc, reserved, nfats = struct.unpack_from("<HBHB", src, 11)
    fatsz, = struct.unpack_from("<I", src, 36)
    fatsz_new = -(-(CLUSTERS + 2) * 4 // bps)
    data_old = reserved + nfats * fatsz
    data_new = reserved + nfats * fatsz_new
    total = data_new + CLUSTERS * spc
    img = bytearray(total * bps)
    img[:reserved * bps] = src[:reserved * bps]
    for boot in (0, 6):
        if boot < reserved:
            struct.pack_into("<I", img, boot * bps + 32, total)
            struct.pack_into("<I", img, boot * bps + 36, fatsz_new)
    fat = src[reserved * bps:reserved * bps + (CLUSTERS + 2) * 4]
    for i in range(nfats):
        at = (reserved + i * fatsz_new) * bps
        img[at:at + len(fat)] = fat
    img[data_new * bps:] = src[data_old * bps:(data_old + CLUSTERS * spc) * bps]
    open(f"{out}/{name}", "wb").write(bytes([block]) + bytes(img).rstrip(b"\0"))
PY
