#!/usr/bin/env bash
# Writes seeds for fuzz_bitlocker_metadata into folder $1 from the BitLocker
# test volumes (tests/data/bitlocker): a metadata block of each volume
# (reader 0), the startup-key file (reader 2) and, for the whole-volume
# reader (3), each volume's boot sector with its metadata blocks moved into
# the first 512 KiB (or all at 4 KiB). Run the fuzzer with -max_len=600000,
# or -max_len=70000 for more runs a second.
set -euo pipefail
out=${1:?usage: make_bitlocker_seeds.sh FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tar -xJf "$here/../data/bitlocker/bitlocker-images.tar.xz" -C "$tmp"
python3 - "$tmp/bitlocker-images" "$out" <<'PY'
import glob, os, struct, sys, zlib
src, out = sys.argv[1], sys.argv[2]
for path in sorted(glob.glob(os.path.join(src, "*.img"))):
    name = os.path.basename(path)[:-4]
    with open(path, "rb") as f:
        boot = bytearray(f.read(512))
        offsets = struct.unpack_from("<3Q", boot, 176)
        f.seek(offsets[0])
        block = bytearray(f.read(65536))
    open(os.path.join(out, name + "-block"), "wb").write(b"\x00" + bytes(block))
    # The same block at 64, 192 and 320 KiB of a 512 KiB volume.
    moved = [65536, 196608, 327680]
    struct.pack_into("<3Q", boot, 176, *moved)
    struct.pack_into("<3Q", block, 32, *moved)
    volume = bytearray(512 << 10)
    volume[0:512] = boot
    for o in moved:
        volume[o:o + 65536] = block
    open(os.path.join(out, name + "-volume"), "wb").write(b"\x03" + bytes(volume[:400000]))
    # A compact one: all three copies at 4 KiB, for runs with a small -max_len.
    struct.pack_into("<3Q", boot, 176, 4096, 4096, 4096)
    struct.pack_into("<3Q", block, 32, 4096, 4096, 4096)
    compact = bytearray(4096 + 65536)
    compact[0:512] = boot
    compact[4096:] = block
    open(os.path.join(out, name + "-compact"), "wb").write(b"\x03" + bytes(compact))
bek = glob.glob(os.path.join(src, "*.BEK"))[0]
open(os.path.join(out, "startup-key"), "wb").write(b"\x02" + open(bek, "rb").read())
PY
