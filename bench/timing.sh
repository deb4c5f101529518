# shellcheck shell=bash disable=SC2034 # failed is read by the scripts that source this one
# The timing that bench/run and bench/run-windows share, sourced by both and
# used in the folder that holds the inputs. Each script defines
# "timed NAME FILE", which runs its command NAME once on FILE through run.

# run NAME COMMAND...: one timed run, appended to NAME.times in nanoseconds.
# The clock is bash's own, so that no process of the timing's own (such as
# date) weighs on a run of a millisecond. The previous run's output is
# removed first, outside the timing, so that every run writes a new file:
# creating over an old one would make the file system wait at truncation for
# the old file's write-back, and no command pays for freeing another's pages.
run() {
  local name=$1 start end
  shift
  rm -f out
  start=${EPOCHREALTIME/[.,]/}
  "$@" </dev/null >/dev/null 2>&1
  end=${EPOCHREALTIME/[.,]/}
  echo $(((end - start) * 1000)) >>"$name.times"
}

# median_ms NAME DECIMALS
median_ms() {
  sort -n "$1.times" | awk -v d="$2" '{ a[NR] = $1 } END { printf "%.*f", d, a[int((NR + 1) / 2)] / 1e6 }'
}

# The same unrounded, in nanoseconds, for the verdicts.
median_ns() {
  sort -n "$1.times" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# median_ratio NAME FLOOR: the median over the rounds of NAME's time over
# FLOOR's in the same round. Line N of every list is round N, so a stretch
# of the machine being slow, which spans a round, weighs on both sides of
# each ratio alike.
median_ratio() {
  paste "$1.times" "$2.times" | awk '{ print $1 / $2 }' | sort -g |
    awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'
}

# rounds FILE NAME...: ROUNDS rounds of every command on FILE. Each round
# runs them in a new order (the same orders in every run of the script), so
# that no command always follows the same one and takes the same share of
# what the one before leaves the machine to do.
rounds() {
  local file=$1 name i j k swap
  shift
  for name in "$@"; do : >"$name.times"; done
  cat "$file" >/dev/null
  RANDOM=1
  for ((i = 0; i < ROUNDS; i++)); do
    local order=("$@")
    for ((k = ${#order[@]} - 1; k > 0; k--)); do
      j=$((RANDOM % (k + 1)))
      swap=${order[k]}
      order[k]=${order[j]}
      order[j]=$swap
    done
    for name in "${order[@]}"; do timed "$name" "$file"; done
  done
}

failed=0
verdict() { # verdict CONDITION TEXT
  if awk "BEGIN { exit !($1) }"; then echo "  met: $2"; else echo "  MISSED: $2"; failed=1; fi
}
