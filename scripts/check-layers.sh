#!/usr/bin/env bash
# Lists the include edges between the folders of src/ (from -> to, with the number of
# #include lines) and fails when one points up, i.e. from a folder to one that is not below it.
#
#   scripts/check-layers.sh [SOURCE_DIR]     (default: the repository this script is in)
#
# The layers, each with the folders it may include directly; a folder may also include what
# those may include (below is transitive). "." is src/ itself (main.cpp).
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
src="$root/src"

declare -A allowed=(
  [platform]=""
  [screen]="platform"
  [ui]="screen platform"
  [store]="platform"
  [cards]="store platform"
  [formats]="cards platform"
  [pdf]="formats cards store platform"
  [print]="ui cards formats pdf"
  [exchange]="ui cards formats"
  [notepad]="ui cards formats"
  [cli]="print exchange notepad pdf formats cards store ui screen platform"
  [app]="cli print exchange notepad pdf formats cards store ui screen platform"
  [.]="app cli"
)

# below FOLDER: every folder FOLDER may include, following the table down.
below() {
  local seen=" " todo="${allowed[$1]-}" f
  while [ -n "${todo// /}" ]; do
    read -r f todo <<<"$todo" || true
    [ -z "$f" ] && continue
    case "$seen" in *" $f "*) continue ;; esac
    seen+="$f "
    todo+=" ${allowed[$f]-}"
  done
  echo "$seen"
}

folders=$(cd "$src" && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed -E 's#^\./##; s#/[^/]*$##; s#^[^/]*\.(h|cpp)$#.#' | sort -u)

bad=0
edges=$(
  cd "$src"
  find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort | while read -r file; do
    file=${file#./}
    from=${file%/*}
    [ "$from" = "$file" ] && from=.
    sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/[^"]*".*/\1/p' "$file" | while read -r to; do
      if [ -d "$to" ] && [ "$to" != "$from" ]; then echo "$from $to"; fi
    done
  done | sort | uniq -c
)

printf '%-10s %-10s %s\n' from to includes
while read -r count from to; do
  [ -z "${count:-}" ] && continue
  verdict=""
  if [ -z "${allowed[$from]+x}" ]; then
    verdict="  <- folder not in the layer table"
    bad=$((bad + 1))
  else
    case "$(below "$from")" in
      *" $to "*) ;;
      *) verdict="  <- points up"; bad=$((bad + 1)) ;;
    esac
  fi
  printf '%-10s %-10s %s%s\n' "$from" "$to" "$count" "$verdict"
done <<<"$edges"

for f in $folders; do
  if [ -z "${allowed[$f]+x}" ]; then
    echo "folder src/$f is not in the layer table of $0"
    bad=$((bad + 1))
  fi
done

if [ "$bad" -ne 0 ]; then
  echo "$bad include edge(s) or folder(s) break the layers"
  exit 1
fi
echo "every include edge points down"
