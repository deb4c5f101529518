#!/bin/sh
# The x86-64 program as a processor that lacks what the faster forms need:
# run by qemu as MODEL, it must start without a fault (it asks XGETBV only
# where the system has turned it on), convert as it does on this machine,
# and in each mode run the x86 kernel of the form that the model's processor
# gets, as qemu's log of the code it ran shows.
#   processor_model.sh QEMU CXXFILT PROGRAM MODEL UPPER CAPITALIZE SYMBOLS
set -eu
qemu=$1
cxxfilt=$2
program=$3
model=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mixed case, marks and accented UTF-8, several vector blocks and a tail.
for _ in 1 2 3 4 5 6 7 8; do
  printf 'one. two! Three? caf\303\251 \303\240 la cr\303\250me; ABC def.\r\n'
done >"$work/in.txt"

failed=0
for mode in U C R; do
  kernel=$1
  shift
  "$program" "$work/in.txt" "$work/expected.$mode" "-$mode" </dev/null
  if ! "$qemu" -cpu "$model" -d in_asm -D "$work/log.$mode" \
    "$program" "$work/in.txt" "$work/out.$mode" "-$mode" </dev/null 2>"$work/err"; then
    echo "as $model, -$mode failed:" >&2
    cat "$work/err" >&2
    failed=1
    continue
  fi
  if ! cmp -s "$work/expected.$mode" "$work/out.$mode"; then
    echo "as $model, -$mode wrote other bytes than on this machine" >&2
    failed=1
  fi
  ran=$(sed -n 's/^IN: //p' "$work/log.$mode" | "$cxxfilt" |
    grep -E '^kernel::x86::[a-z0-9]+::(Upper|Capitalize|Symbols)\(' | sed 's/(.*//' | sort -u | tr '\n' ' ')
  if [ "$ran" != "kernel::x86::$kernel " ]; then
    echo "as $model, -$mode ran ${ran:-no kernel}instead of kernel::x86::$kernel" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "as $model: each mode ran the kernel of its form"
exit "$failed"
