# bash complete.bash SCRIPT with|without LINE...: what bash offers at the end of each LINE with
# the completion SCRIPT, with or without bash-completion loaded. The words are split as
# readline splits them (blanks, and "=" a word of its own). Printed: a line "@@ LINE", the
# words offered one a line, "@@end", for each LINE.
script=$1
if [[ $2 == with ]]; then
  source /usr/share/bash-completion/bash_completion || exit 1
fi
shift 2
source "$script"
compopt() { :; }  # only completion itself may change its options
for line in "$@"; do
  COMP_LINE=$line COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quillonderbrook quillonderbrook "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  echo "@@ $line"
  printf '%s\n' "${COMPREPLY[@]}"
  echo "@@end"
done
