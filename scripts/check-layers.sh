#!/usr/bin/env bash
# Lists the include edges between the folders of src/ (from -> to, with the number of
# #include lines) and fails when one points up, i.e. from a folder to one that is not below it.
#
#   scripts/check-layers.sh [SOURCE_DIR]     (default: the repository this script is in)
#
# The layers, each with the folders it may include directly; a folder may also include what
# those may include (below is transitive). "." is src/ itself (main.cpp).
#
# It also fails when a file above the card layer reaches the store's engine, directly or
# through another header: the card file (src/cards) is the one door to the cards.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
src="$root/src"

declare -A allowed=(
  [platform]=""
  [screen]="platform"
  [ui]="screen platform"
  [store]="platform"
  [cards]="store platform"
  [contacts]="cards platform"
  [formats]="contacts cards platform"
  [pdf]="formats contacts cards store platform"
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

# The store's engine: above the card layer no file includes these, directly or through another
# header. Nor the store's list descriptor: the card layer exports its own list (CardList).
engine="store/record_store.h store/index_ops.h store/page_pool.h store/open_file_table.h store/index_file.h store/data_file.h"
above_cards="app cli print exchange contacts formats pdf notepad ."
direct_only="store/record_list.h"

# Every file's own includes of the form "folder/x.h" that are files of src/, read once.
declare -A direct=()
while read -r file; do
  file=${file#./}
  list=" "
  while read -r h; do
    [ -n "$h" ] && [ -f "$src/$h" ] && list+="$h "
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+\/[^"]+)".*/\1/p' "$src/$file")
  direct[$file]=$list
done < <(cd "$src" && find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# reach FILE: sets `reached` to every header FILE includes, directly or through others.
declare -A closure=()
reach() {
  local todo="${direct[$1]-}" h seen=" "
  while [ -n "${todo// /}" ]; do
    read -r h todo <<<"$todo" || true
    [ -z "$h" ] && continue
    case "$seen" in *" $h "*) continue ;; esac
    seen+="$h "
    if [ -n "${closure[$h]+x}" ]; then seen+="${closure[$h]# } "; else todo+=" ${direct[$h]-}"; fi
  done
  closure[$1]=$seen
  reached=$seen
}

door=0
for file in "${!direct[@]}"; do
  from=${file%/*}
  [ "$from" = "$file" ] && from=.
  case " $above_cards " in *" $from "*) ;; *) continue ;; esac
  reach "$file"
  all=$reached
  for e in $engine; do
    case "$all" in
      *" $e "*)
        via=""
        for h in ${direct[$file]}; do
          reach "$h"
          case " $h $reached " in *" $e "*) via=$h; break ;; esac
        done
        echo "src/$file reaches $e (through $via): above the card layer the door is cards/"
        door=$((door + 1)) ;;
    esac
  done
  for e in $direct_only; do
    case "${direct[$file]}" in
      *" $e "*)
        echo "src/$file includes $e: above the card layer a list is a CardList (cards/card_list.h)"
        door=$((door + 1)) ;;
    esac
  done
done
bad=$((bad + door))

if [ "$bad" -ne 0 ]; then
  echo "$bad include edge(s) or folder(s) break the layers"
  exit 1
fi
echo "every include edge points down; above the card layer nothing reaches the store's engine"
