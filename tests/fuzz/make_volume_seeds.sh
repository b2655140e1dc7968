#!/usr/bin/env bash
# Writes small volume starts for the volume-parse fuzzer into folder $1:
# FAT16 and FAT32 cut after their last non-zero byte, and an NTFS whose
# $Bitmap cluster is moved next to $MFT so the seed stays 48 KiB.
set -euo pipefail
out=${1:?usage: make_volume_seeds.sh FOLDER}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

truncate -s 8M "$tmp/fat16" "$tmp/fat32" "$tmp/ntfs"
mkfs.fat -F 16 -s 1 "$tmp/fat16" >/dev/null
mkfs.fat -F 32 -s 1 "$tmp/fat32" >/dev/null 2>&1
mkntfs -F -Q -q -c 4096 "$tmp/ntfs" >/dev/null 2>&1

python3 - "$tmp" "$out" <<'PY'
import sys
tmp, out = sys.argv[1], sys.argv[2]
for name in ("fat16", "fat32"):
    data = open(f"{tmp}/{name}", "rb").read()
    open(f"{out}/{name}", "wb").write(data.rstrip(b"\0"))
data = bytearray(open(f"{tmp}/ntfs", "rb").read())
rec6 = 0x4000 + 6 * 1024
at = data.find(bytes([0x21, 0x01, 0x07, 0x01]), rec6, rec6 + 1024)
assert at > 0, "unexpected $Bitmap run list"
data[at + 2:at + 4] = (0x0B, 0x00)
data[0xB000:0xC000] = data[0x107000:0x108000]
open(f"{out}/ntfs", "wb").write(bytes(data[:0xC000]))
PY
