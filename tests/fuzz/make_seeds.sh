#!/usr/bin/env bash
# Writes small disk images for the partition-table fuzzer into folder $1:
# GPT with entries out of order, MBR with logical partitions, a protective
# MBR without headers and a GPT whose main header is damaged.
set -euo pipefail
out=${1:?usage: make_seeds.sh FOLDER}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

truncate -s 48K "$tmp/gpt"
sgdisk -o -a 1 -n 2:36:+2K -n 1:48:+2K -n 5:56:+2K "$tmp/gpt" >/dev/null
cp "$tmp/gpt" "$out/gpt"
cp "$tmp/gpt" "$out/gpt-bad-main"
printf '\x5a' | dd of="$out/gpt-bad-main" bs=1 seek=600 conv=notrunc status=none

truncate -s 48K "$tmp/mbr"
printf 'label: dos\nstart=4, size=8, type=7\nstart=16, size=70, type=5\nstart=20, size=8, type=b\nstart=40, size=8, type=83\n' |
  sfdisk -q --no-reread "$tmp/mbr" >/dev/null
cp "$tmp/mbr" "$out/mbr"

cp "$tmp/gpt" "$out/protective-only"
dd if=/dev/zero of="$out/protective-only" bs=512 seek=1 count=1 conv=notrunc status=none
