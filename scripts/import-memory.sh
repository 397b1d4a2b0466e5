#!/bin/sh
# Peak memory and time of 'import' on inputs of hostile size: a 200 MB CSV record on one line,
# a line of 100 million empty fields, the first again through a pipe, and a vCard with one
# 200 MB line. Each file is made in a temporary folder and removed afterwards (about 200 MB of
# disk at a time). Needs /usr/bin/time (Debian package time). Builds the program in build-rel
# (Release) unless another binary is given.
#   scripts/import-memory.sh [PROGRAM]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  program=$(realpath "$1")
else
  cmake -S "$here" -B "$here/build-rel" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$here/build-rel" -j6 --target quillonderbrook >/dev/null
  program="$here/build-rel/quillonderbrook"
fi
# An import that holds its whole input (as the program did before its limits) fails at 12 GiB
# of address space instead of taking the machine's memory.
ulimit -v 12582912
work=$(mktemp -d /tmp/qb-import-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT

# run NAME FILE [import options]: one import into an empty folder, its peak and time.
run() {
  name=$1 file=$2
  shift 2
  rm -rf "$work/cards" && mkdir "$work/cards"
  /usr/bin/time -f '%M %e' -o "$work/time" "$program" --dir "$work/cards" import "$@" "$file" \
    >/dev/null 2>"$work/err" || true
  read -r kib seconds <<END
$(tail -1 "$work/time")
END
  said=$(grep -v '^Command' "$work/err" | tail -1)
  printf '%-28s peak %6d MiB  %6s s  %s\n' "$name" $((kib / 1024)) "$seconds" "$said"
}
# bytes N CHAR: N times CHAR
bytes() { head -c "$1" /dev/zero | tr '\0' "$2"; }

{ printf 'LastName,FirstName\n'; bytes 200000000 x; printf '\nSMITH,after\n'; } >"$work/in.csv"
run "200 MB one-line record" "$work/in.csv"
cat "$work/in.csv" | run "the same from a pipe" -
{ printf 'LastName,FirstName\n'; bytes 100000000 ,; printf '\nSMITH,after\n'; } >"$work/in.csv"
run "100 million empty fields" "$work/in.csv"
rm "$work/in.csv"
{
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nNOTE:'
  bytes 200000000 y
  printf '\r\nEND:VCARD\r\n'
} >"$work/in.vcf"
run "vCard with a 200 MB line" "$work/in.vcf" --format vcard
