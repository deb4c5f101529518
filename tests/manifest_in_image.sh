#!/bin/sh
# The Windows program's image: a 32-bit console program whose manifest, where
# the system looks for it (resource 1 of type 24, RT_MANIFEST), declares it
# long-path aware.
#   manifest_in_image.sh WINDRES OBJDUMP PROGRAM
set -eu
windres=$1
objdump=$2
program=$3

fail() {
  echo "$program: $1" >&2
  exit 1
}

"$objdump" -f "$program" | grep -q 'file format pei-i386' || fail "not a 32-bit x86 image"
"$objdump" -p "$program" | grep -q '^Subsystem.*(Windows CUI)' || fail "not a console program"
resources=$("$windres" -i "$program" -O rc)
printf '%s\n' "$resources" | grep -q '^1 24 ' || fail "no manifest as resource 1 of type 24"
printf '%s\n' "$resources" |
  grep -q '<longPathAware xmlns=""http://schemas.microsoft.com/SMI/2016/WindowsSettings"">true</longPathAware>' ||
  fail "the manifest does not declare long paths"
