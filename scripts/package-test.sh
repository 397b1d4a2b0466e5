#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) in the build folder given (default: build-package),
# and when run as root installs it with dpkg -i, runs the installed program's --version and
# --help from /usr/bin, checks that the manual page is installed, and removes the package.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
# A folder already configured is packaged as it is (CI packages its test build); a new one is
# configured as a Release build.
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target quillonderbrook
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls -t "$dir"/quillonderbrook_*.deb | head -n 1)
echo "built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
contents=$(dpkg-deb --contents "$deb")
grep -q './usr/bin/quillonderbrook$' <<<"$contents"
grep -q './usr/share/man/man1/quillonderbrook.1' <<<"$contents"
if [ "$(id -u)" != 0 ]; then
  echo "not root: the package is built but not installed"
  exit 0
fi
if dpkg -s quillonderbrook >/dev/null 2>&1; then
  echo "quillonderbrook is already installed; not touching it" >&2
  exit 1
fi
trap 'dpkg -r quillonderbrook >/dev/null' EXIT
dpkg -i "$deb" >/dev/null
version=$(/usr/bin/quillonderbrook --version)
echo "$version"
case "$version" in quillonderbrook\ [0-9]*) ;; *) echo "unexpected version line: $version" >&2; exit 1 ;; esac
help=$(/usr/bin/quillonderbrook --help)
grep -q 'quillonderbrook(1)' <<<"$help"
test -f /usr/share/man/man1/quillonderbrook.1 || test -f /usr/share/man/man1/quillonderbrook.1.gz
echo "installed, ran and removed"
