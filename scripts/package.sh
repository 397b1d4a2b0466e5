#!/usr/bin/env bash
# Builds the Debian package into OUTDIR (default: build-package): only the program, in Release
# with Debian's hardening flags, in OUTDIR/build; installed stripped into OUTDIR/stage with its
# manual page and shell completion; the doc files of packaging/ added; Depends found by
# dpkg-shlibdeps from the libraries the program links, plus the font its PDFs embed. The
# package is OUTDIR/quillonderbrook_VERSION_ARCH.deb, and its path is the last line printed.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:-build-package}
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$out/build stage=$out/stage
jobs=${QB_JOBS:-$(nproc)}
umask 022

echo "Configuring the Release build in $build..."
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
echo "Building quillonderbrook..."
cmake --build "$build" -j "$jobs" --target quillonderbrook qb_completion >/dev/null

echo "Staging the package in $stage..."
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --strip >/dev/null
# As dh_strip does: the notes and comments of the compiler go too.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/usr/bin/quillonderbrook"
gzip -9n "$stage/usr/share/man/man1/quillonderbrook.1"
doc=$stage/usr/share/doc/quillonderbrook
install -d "$doc"
install -m 644 "$src/packaging/copyright" "$doc/copyright"
gzip -9n -c "$src/packaging/changelog" >"$doc/changelog.gz"

version=$("$build/quillonderbrook" --version | cut -d' ' -f2)
changelog_version=$(sed -n '1s/^quillonderbrook (\([^)]*\)).*/\1/p' "$src/packaging/changelog")
if [ "$version" != "$changelog_version" ]; then
  echo "packaging/changelog is for $changelog_version, the program is $version: add an entry" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
# dpkg-shlibdeps reads the package's names from a debian/control of the folder it runs in.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: quillonderbrook\n\nPackage: quillonderbrook\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/quillonderbrook" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

install -d "$stage/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$src/packaging/control" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage/usr/bin/quillonderbrook"

deb=$out/quillonderbrook_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
