#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh into the folder given (default:
# build-package) and checks it: lintian must report no error and no warning; then, as root,
# the package is installed with dpkg -i, the installed program answers --version and --help
# and runs a small import and find in a temporary folder, the manual page and the completion
# files are where the system looks for them, and the package is removed again (dpkg -r),
# leaving none of its files.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
deb=$(./scripts/package.sh "$dir" | tail -n 1)
echo "built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends

report=$(lintian --info "$deb" 2>&1 || true)
echo "lintian: ${report:-nothing to report}"
if grep -qE '^[EW]: ' <<<"$report"; then
  echo "lintian reports errors or warnings" >&2
  exit 1
fi

if [ "$(id -u)" != 0 ]; then
  echo "not root: the package is built and checked but not installed"
  exit 0
fi
if dpkg -s quillonderbrook >/dev/null 2>&1; then
  echo "quillonderbrook is already installed; not touching it" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'dpkg -r quillonderbrook >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" >/dev/null
files=$(dpkg -L quillonderbrook)
bin=/usr/bin/quillonderbrook
version=$($bin --version)
echo "$version"
case "$version" in quillonderbrook\ [0-9]*) ;; *) echo "unexpected version line: $version" >&2; exit 1 ;; esac
$bin --help | grep -q 'quillonderbrook(1)'
printf 'First Name,Last Name,City\nAnn,Example,Boston\n' >"$work/people.csv"
(cd "$work" && XDG_CONFIG_HOME=$work/config $bin import people.csv 2>/dev/null)
found=$(cd "$work" && XDG_CONFIG_HOME=$work/config $bin find --field city boston)
grep -q 'EXAMPLE, ANN' <<<"$found" || { echo "find after import: $found" >&2; exit 1; }
for f in /usr/share/man/man1/quillonderbrook.1.gz /usr/share/bash-completion/completions/quillonderbrook \
  /usr/share/zsh/vendor-completions/_quillonderbrook /usr/share/doc/quillonderbrook/copyright; do
  test -f "$f" || { echo "missing after install: $f" >&2; exit 1; }
done
dpkg -r quillonderbrook >/dev/null
for f in $files; do
  if [ -f "$f" ]; then echo "left after removal: $f" >&2; exit 1; fi
done
echo "installed, ran and removed"
