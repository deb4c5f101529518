#!/bin/sh
# Fails when a program for every 32-bit x86 processor holds an SSE or AVX
# instruction outside the x86 kernels. Only those are chosen on a processor
# that has SSE2 (or AVX2); anywhere else such an instruction would fault on
# one that has not, and an emulator does not show it: qemu runs SSE2 even as
# a Pentium III.
#   sse_only_in_x86_kernels.sh OBJDUMP PROGRAM
set -eu
found=$("$1" -d -C --no-show-raw-insn "$2" | awk '
  /^[0-9a-f]+ </ { routine = $0; next }
  /%[xyz]mm|%k[0-7]|[[:space:]](mfence|lfence|movnti|clflush)[[:space:]]/ && routine !~ /<kernel::x86::/ { print routine }
' | sort -u)
if [ -n "$found" ]; then
  echo "SSE or AVX instructions outside the x86 kernels, in:"
  echo "$found"
  exit 1
fi
echo "SSE and AVX instructions only in the x86 kernels"
