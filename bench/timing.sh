# shellcheck shell=bash disable=SC2034,SC2154
# (The scripts that source this file read failed and ratio, and set root,
# mib, label and decimals.)
# The timing and the report that bench/run and bench/run-windows share,
# sourced by both and used in the folder that holds the inputs. Each script
# defines "timed NAME FILE", which runs its command NAME once on FILE
# through run, label[NAME], the command's name in the tables, and decimals,
# the places of a median in milliseconds. timed reads the script's own
# variables (its programs), which the locals here must not hide.
#
# With BASELINE=PATH, a second build of the program, each round runs every
# mode and the start-up with that build too, as bU, bR, bC and bstart, which
# the script's timed runs, and the report adds this build's ratios to it:
# the old tree and the new in the same rounds.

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

# The inputs of bench/make-inputs, with their names in the tables, and its
# shares of high bytes.
inputs=(prose.txt random.bin latin1.txt utf8-fr.txt utf8-ru.txt utf8-ja.txt utf8-zh.txt emoji.txt)
declare -A input_label=([prose.txt]="prose" [random.bin]="random" [latin1.txt]="French, Latin-1"
  [utf8-fr.txt]="French, UTF-8" [utf8-ru.txt]="Russian" [utf8-ja.txt]="Japanese"
  [utf8-zh.txt]="Chinese" [emoji.txt]="English with emoji")
shares=(0 0.5 2 5 20 50 100)
declare -A ratio
baseline_modes=()
if [ -n "${BASELINE:-}" ]; then baseline_modes=(bU bR bC); fi

# The report goes to standard output and, line by line, into report.md,
# which the script copies to its file under doc/ once the run is done, so
# that a run cut short leaves the last one there.
report() {
  printf '%s\n' "$@" | tee -a report.md
}

# row CELL...: one row of a Markdown table.
row() {
  report "|$(printf ' %s |' "$@")"
}

ratio2() { # ratio2 RATIO: as the tables show it
  printf '%.2f' "$1"
}

# report_header TITLE LINE...: the report's title and what the run ran on,
# with the script's own LINE... (its tools and its program).
report_header() {
  local title=$1
  shift
  report "# $title" "" \
    "- date: $(date -u +%Y-%m-%d)" \
    "- machine: $(awk -F ': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(grep -c '^processor' \
      /proc/cpuinfo) processors, the run on $(nproc) of them ($(awk '/^Cpus_allowed_list:/ { print $2 }' \
      /proc/self/status)); Linux $(uname -r)" \
    "- Debian: $(cat /etc/debian_version)" \
    "$@" ${BASELINE:+"- baseline: $BASELINE"} \
    "- commit: $(git -C "$root" describe --always --dirty 2>/dev/null || echo "none: not a git checkout")" \
    "- rounds: $ROUNDS of $mib MiB a file" ""
}

# input_table FLOOR NAME...: the rounds of NAME... (FLOOR, Rf and R among
# them) on every input, and a row for each command: its median, its ratio to
# FLOOR and, for R, to Rf, which the verdicts read.
input_table() {
  local floor_name=$1 input name of_rf
  shift
  report "## Each input" ""
  row input command "median ms" "x $floor_name" "x Rf"
  row --- --- ---: ---: ---:
  for input in "${inputs[@]}"; do
    rounds "$input" "$@" "${baseline_modes[@]}"
    for name in "${baseline_modes[@]}"; do
      ratio[$input$name]=$(median_ratio "${name#b}" "$name")
    done
    for name in "$@"; do
      ratio[$input$name]=$(median_ratio "$name" "$floor_name")
      of_rf=
      if [ "$name" = R ]; then
        ratio[${input}RxRf]=$(median_ratio R Rf)
        of_rf=$(ratio2 "${ratio[${input}RxRf]}")
      fi
      row "${input_label[$input]}" "${label[$name]}" "$(median_ms "$name" "$decimals")" \
        "$(ratio2 "${ratio[$input$name]}")" "$of_rf"
    done
  done
}

# Removal over text with more and more of its bytes from 0x80 up, placed as
# accented letters are (bench/high_bytes.cpp), against its floor, which runs
# twice a round, as the first floor does on every input: the second run's
# ratio to the first shows how finely the machine can tell two commands
# apart that day.
share_table() {
  local share
  report "" "## Shares of high bytes" ""
  row "high bytes" "Rf ms" "\`-R\` ms" "\`-R\` x Rf" "Rf x Rf"
  row --- ---: ---: ---: ---:
  for share in "${shares[@]}"; do
    rounds "high-$share.txt" Rf Rf2 R ${BASELINE:+bR}
    ratio[high$share]=$(median_ratio R Rf)
    if [ -n "${BASELINE:-}" ]; then ratio[high${share}bR]=$(median_ratio R bR); fi
    row "$share %" "$(median_ms Rf "$decimals")" "$(median_ms R "$decimals")" \
      "$(ratio2 "${ratio[high$share]}")" "$(ratio2 "$(median_ratio Rf2 Rf)")"
  done
}

# startup_table NAME...: five times as many rounds of NAME... on 1 KiB, so
# that the program's start is most of what is timed.
startup_table() {
  local name
  ROUNDS=$((ROUNDS * 5)) rounds small.txt "$@" ${BASELINE:+bstart}
  if [ -n "${BASELINE:-}" ]; then ratio[bstart]=$(median_ratio start bstart); fi
  report "" "## Start-up" ""
  row "1 KiB" "median ms"
  row --- ---:
  for name in "$@"; do row "${label[$name]}" "$(median_ms "$name" 2)"; done
}

failed=0
verdict() { # verdict CONDITION TEXT
  if awk "BEGIN { exit !($1) }"; then report "- met: $2"; else report "- MISSED: $2"; failed=1; fi
}

# mode_verdicts FLOOR U C: -U within U times FLOOR and -C within C on every
# input, -R within 1.03 times Rf on every input and every share.
mode_verdicts() {
  local floor_name=$1 upper=$2 capitalize=$3 input name share
  report "" "## Targets" ""
  for input in "${inputs[@]}"; do
    name=${input_label[$input]}
    verdict "${ratio[${input}U]} <= $upper" \
      "-U on $name within $upper x $floor_name ($(ratio2 "${ratio[${input}U]}"))"
    verdict "${ratio[${input}C]} <= $capitalize" \
      "-C on $name within $capitalize x $floor_name ($(ratio2 "${ratio[${input}C]}"))"
    verdict "${ratio[${input}RxRf]} <= 1.03" \
      "-R on $name within 1.03 x Rf ($(ratio2 "${ratio[${input}RxRf]}"))"
  done
  for share in "${shares[@]}"; do
    verdict "${ratio[high$share]} <= 1.03" \
      "-R on $share % high bytes within 1.03 x Rf ($(ratio2 "${ratio[high$share]}"))"
  done
}

# Every mode's ratio to the baseline on every input (and -R's on every
# share), and the start-up's; within 1 % either way is the same speed.
baseline_report() {
  [ -n "${BASELINE:-}" ] || return 0
  local input share mode keys
  report "" "## Against the baseline" "" \
    "Each the median over the rounds of this build's time over the baseline's in the same round." ""
  row input "\`-U\` x baseline" "\`-R\` x baseline" "\`-C\` x baseline"
  row --- ---: ---: ---:
  for input in "${inputs[@]}"; do
    row "${input_label[$input]}" "$(ratio2 "${ratio[${input}bU]}")" "$(ratio2 "${ratio[${input}bR]}")" \
      "$(ratio2 "${ratio[${input}bC]}")"
  done
  for share in "${shares[@]}"; do
    row "$share % high bytes" "" "$(ratio2 "${ratio[high${share}bR]}")" ""
  done
  row "start-up on 1 KiB" "$(ratio2 "${ratio[bstart]}")" "" ""
  report ""
  for mode in U C R; do
    keys=()
    for input in "${inputs[@]}"; do keys+=("${input}b$mode"); done
    if [ "$mode" != R ]; then
      within_baseline "-$mode on every input" "${keys[@]}"
    else
      for share in "${shares[@]}"; do keys+=("high${share}bR"); done
      within_baseline "-R on every input and share" "${keys[@]}"
    fi
  done
  within_baseline "start-up on 1 KiB" bstart
}

# within_baseline WHAT KEY...: the verdict on ratio[KEY] for every KEY.
within_baseline() {
  local what=$1 key sorted
  shift
  sorted=$(for key in "$@"; do echo "${ratio[$key]}"; done | sort -g)
  local least=${sorted%%$'\n'*} most=${sorted##*$'\n'} shown
  shown=$(ratio2 "$least")
  if (($# > 1)); then shown+=" to $(ratio2 "$most")"; fi
  verdict "$least >= 0.99 && $most <= 1.01" "$what within 1 % of the baseline ($shown)"
}

# save_report PATH: the whole report, where the script was told to keep it.
save_report() {
  mkdir -p "$(dirname "$1")"
  cp report.md "$1"
  echo "written to $1" >&2
}
