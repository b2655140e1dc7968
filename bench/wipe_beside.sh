#!/bin/bash
# The wiper's one pass of zeros and its verify, this build's bench_wipe
# beside another build's (OTHER), in one run: each round both in a random
# order on a fresh 1 GiB image, or on a loop device over it (as root), after
# the page cache's dirty data was written back. Prints every round's wall
# time, write and verify, then each build's medians and their ratio.
#
#   bench/wipe_beside.sh OTHER [ROUNDS] [file|loop] [WORKDIR]
#                                      (build-release/bin/bench_wipe must exist)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
this="$here/build-release/bin/bench_wipe"
other="$1"
rounds="${2:-15}"
target="${3:-file}"
work="${4:-$(mktemp -d /var/tmp/wipe-beside.XXXXXX)}"
img="$work/wipe.img"
declare -A total verify

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

for r in $(seq 1 "$rounds"); do
  for which in $(printf 'this\nother\n' | shuf); do
    rm -f "$img"; truncate -s 1G "$img"; sync
    dev="$img"
    [ "$target" = loop ] && dev=$(losetup -f --show "$img")
    bin="$this"; [ "$which" = other ] && bin="$other"
    start=$(date +%s.%N)
    out=$("$bin" "$dev" --method onePassZeros)
    end=$(date +%s.%N)
    [ "$target" = loop ] && losetup -d "$dev"
    t=$(echo "$end - $start" | bc)
    v=$(echo "$out" | awk '/^verified/ {print $5}')
    w=$(echo "$out" | awk '/^wiped/ {print $5}')
    total[$which]+="$t "
    verify[$which]+="$v "
    echo "round $r $which: $t s (write $w s, verify $v s)"
  done
done
rm -f "$img"
for which in this other; do
  echo "$which: median $(echo ${total[$which]} | median) s, verify $(echo ${verify[$which]} | median) s"
done
echo "this / other: $(echo "scale=3; $(echo ${total[this]} | median) / $(echo ${total[other]} | median)" | bc)"
