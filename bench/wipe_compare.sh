#!/bin/bash
# The wiper's one pass of zeros and one pass of random data on a 1 GiB image,
# side by side with dd from /dev/zero and with openssl's AES-128-CTR piped
# into dd, each flushed to the disk at its end. Every round runs the four in
# a new random order on a fresh image, after the page cache's dirty data was
# written back; the medians of all rounds are printed with the machine's load.
# The wiper's time is its writing alone (bench_wipe's last line); its
# read-back is not counted.
#
#   bench/wipe_compare.sh [ROUNDS] [WORKDIR]     (build-release/bin/bench_wipe must exist)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bench="$here/build-release/bin/bench_wipe"
rounds="${1:-5}"
work="${2:-$(mktemp -d /var/tmp/wipe.XXXXXX)}"
img="$work/wipe.img"
declare -A times

fresh() { rm -f "$img"; truncate -s 1G "$img"; sync; }
seconds() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }

run() {
  fresh
  case "$1" in
    zeros) "$bench" "$img" --method onePassZeros | tail -1 | awk '{print $5}' ;;
    random) "$bench" "$img" --method onePassRandom | tail -1 | awk '{print $5}' ;;
    dd) seconds dd if=/dev/zero of="$img" bs=4M count=256 conv=notrunc,fdatasync ;;
    openssl) seconds bash -c "openssl enc -aes-128-ctr -nosalt -pass pass:bench </dev/zero 2>/dev/null |
                                dd of='$img' bs=4M count=256 iflag=fullblock conv=notrunc,fdatasync" ;;
  esac
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$rounds"); do
  for m in $(printf '%s\n' zeros random dd openssl | shuf); do
    t=$(run "$m")
    times[$m]+="$t "
    echo "round $r $m $t s"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
for m in zeros dd random openssl; do
  printf '%-8s median %s s  (%s)\n' "$m" "$(echo ${times[$m]} | tr ' ' '\n' | median)" "${times[$m]}"
done
z=$(echo ${times[zeros]} | tr ' ' '\n' | median)
d=$(echo ${times[dd]} | tr ' ' '\n' | median)
x=$(echo ${times[random]} | tr ' ' '\n' | median)
echo "zeros / dd:     $(echo "scale=3; $z / $d" | bc)"
echo "random / zeros: $(echo "scale=3; $x / $z" | bc)"
rm -f "$img"
