#!/usr/bin/env bash
# Builds the program, installs it (cmake --install: into /usr/local as root, else ~/.local;
# QB_PREFIX=DIR for another place), records the data folder (~/quillonderbrook-data, or
# QB_DATA=DIR) in the settings file $XDG_CONFIG_HOME/quillonderbrook/settings and starts the
# program there. From then on `quillonderbrook` and its commands use that folder wherever they
# are started in a folder without a card.dat. Only what building and running need is installed
# (the tests' packages: scripts/test.sh). QB_BUILD=DIR builds in DIR instead of ./build, with
# QB_JOBS jobs (default: one per core).
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build=${QB_BUILD:-$src/build}
echo "Checking the Debian packages the program needs..."
"$src/scripts/deps.sh" run
data=${QB_DATA:-$HOME/quillonderbrook-data}
echo "Configuring the build in $build..."
cmake -S "$src" -B "$build" >/dev/null
echo "Building quillonderbrook..."
cmake --build "$build" -j "${QB_JOBS:-$(nproc)}" --target quillonderbrook qb_completion

if [ -n "${QB_PREFIX:-}" ]; then
  prefix=$QB_PREFIX
elif [ "$(id -u)" = 0 ]; then
  prefix=/usr/local
else
  prefix=$HOME/.local
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "Installed quillonderbrook in $prefix/bin (manual page: man quillonderbrook)"
case ":$PATH:" in
  *":$prefix/bin:"*) echo "$prefix/bin is on your PATH: 'quillonderbrook' works in any shell" ;;
  *) echo "$prefix/bin is not on your PATH yet; add it with"
     echo "    echo 'export PATH=\"$prefix/bin:\$PATH\"' >> ~/.bashrc"
     echo "(Debian's ~/.profile adds ~/.local/bin by itself at the next login when it exists)" ;;
esac
case $prefix in
  /usr | /usr/local) ;;
  *) echo "Completion: bash finds it; for zsh put 'fpath=($prefix/share/zsh/site-functions \$fpath)' before compinit in ~/.zshrc" ;;
esac

mkdir -p "$data"
data=$(cd "$data" && pwd)
config=${XDG_CONFIG_HOME:-}
case "$config" in /*) ;; *) config=$HOME/.config ;; esac
settings=$config/quillonderbrook/settings
mkdir -p "$config/quillonderbrook"
# The data folder replaces an earlier one; any other line of the file stays.
{
  if [ -f "$settings" ]; then
    grep -v '^[[:space:]]*data-folder[[:space:]]*=' "$settings" || true
  else
    echo "# quillonderbrook's settings (man quillonderbrook, FILES); written by scripts/start.sh"
  fi
  echo "data-folder = $data"
} >"$settings.new"
mv "$settings.new" "$settings"
echo "Data folder: $data (recorded in $settings; a folder without a card.dat stands for it)"

export QB_DATA=$data
cd "$data"
echo "Starting in $data"
exec env LANG="${LANG:-C.UTF-8}" "$prefix/bin/quillonderbrook" "$@"
