#!/usr/bin/env bash
# The benches' shared arithmetic (bench/timing.sh) on times given by hand:
# a ratio pairs the two commands' runs of one round, the baseline's ratio is
# this build's time over the baseline's, and "within 1 %" holds from 0.99 to
# 1.01 on every key and no further.
#   bench_timing_test.sh TIMING_SH
set -euo pipefail

timing=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
check() { # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected '$2', got '$3'" >&2
    fails=1
  fi
}

BASELINE=baseline ROUNDS=3
# shellcheck source=bench/timing.sh
source "$timing"

# Round by round, A over B is 3, 1 and 0.5: the median of the ratios is 1,
# where the ratio of the medians would be 2.
printf '%s\n' 30 10 20 >A.times
printf '%s\n' 10 10 40 >B.times
check "median of the rounds' ratios" 1.0000 "$(median_ratio A B)"

# Each command takes the time given it here; the tables run every input,
# this build's -U twice as long as the baseline's.
declare -A took=([U]=20 [bU]=10 [R]=10 [bR]=10 [Rf]=10 [C]=10 [bC]=10)
timed() { echo "${took[$1]}" >>"$1.times"; }
declare -A label=([U]=U [R]=R [C]=C [Rf]=Rf)
decimals=1 root=$work mib=1
for input in "${inputs[@]}"; do : >"$input"; done
input_table Rf Rf U R C >/dev/null
check "-U's ratio to the baseline" 2.0000 "${ratio[prose.txtbU]}"
check "-C's ratio to the baseline" 1.0000 "${ratio[prose.txtbC]}"

# within_baseline: the least and the most of the ratios, each within 1 %.
cases=(
  "met|0.99 1.01"
  "met|1.0000"
  "MISSED|0.9899 1.0000"
  "MISSED|1.0000 1.0101"
  "MISSED|1.0 1.0 1.02 1.0"
)
for case in "${cases[@]}"; do
  expected=${case%%|*}
  read -r -a values <<<"${case#*|}"
  keys=()
  for i in "${!values[@]}"; do
    ratio[k$i]=${values[i]}
    keys+=("k$i")
  done
  : >report.md
  within_baseline "case" "${keys[@]}" >/dev/null
  verdict_word=$(sed -n 's/^- \([A-Za-z]*\):.*/\1/p' report.md)
  check "within 1 % of ${values[*]}" "$expected" "$verdict_word"
done
exit $fails
