# zsh -f complete.zsh DIR LINE...: what zsh offers at the end of each LINE, with the completion
# function _quillonderbrook of the folder DIR, in an interactive zsh on a pseudo-terminal.
# Printed: a line "@@ LINE", the words offered one a line, "@@end", for each LINE.
zmodload zsh/zpty
dir=$1 out=$1/offered
shift
: >$out
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
# Each word offered is written down as well as offered; Ctrl+T completes, then marks the end.
zpty -w z "compadd() { local -a hits; builtin compadd -A hits \"\$@\"; print -rl -- \$hits >>${(q)out}; builtin compadd \"\$@\" }"
zpty -w z "offer() { zle complete-word; print -r -- @@end >>${(q)out} }; zle -N offer; bindkey '^T' offer"
for line in "$@"; do
  print -r -- "@@ $line" >>$out
  zpty -n -w z "$line"$'\x14'
  for i in {1..400}; do
    [[ $(tail -n 1 $out) == @@end ]] && break
    sleep 0.05
  done
  zpty -n -w z $'\x15'  # Ctrl+U: the line killed for the next
done
zpty -d z
cat $out
