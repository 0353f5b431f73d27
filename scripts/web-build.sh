#!/usr/bin/env bash
# Builds the WebAssembly target into build-web/ with Debian's emscripten (3.1.6):
#   scripts/web-build.sh [--jobs N] [--out DIR] [--test]     (DIR: build-web by default)
# Installs what is missing (scripts/install-deps.sh --web), fetches the sources of Box2D, fmt and RE2
# as Debian source packages through a private apt configuration under build-web/apt (the machine's
# /etc/apt is not touched; it needs the Debian mirror), configures cli/wasm with emcmake and builds
# it, then puts the static site together in build-web/site. With --test, it then checks the float
# conversions and plays every shipped scenario (tests/scenarios/*.tqs) in the module under Node.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=$(nproc 2>/dev/null || echo 2)
run_tests=0
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --test) run_tests=1; shift ;;
    *) echo "unknown option $1 (options: --jobs N, --out DIR, --test)" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh --web
# Emscripten's tools are JavaScript: with a node that is not Debian's own they find Debian's
# modules (acorn...) only through NODE_PATH. Its packaged cache is frozen: EM_CACHE stays unset.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
unset EM_CACHE

# Source packages through a private apt configuration: a deb-src list, lists and cache under build-web/apt.
apt_dir=$out/apt
src_dir=$out/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$src_dir"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
  > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
          -o "APT::Sandbox::User=$(id -un)" -q)
fetch() {  # fetch PACKAGE: unpacks the source package once, prints its folder
  local found
  found=$(find "$src_dir" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1)
  if [ -z "$found" ]; then
    [ -e "$apt_dir/lists.done" ] || { apt-get "${apt_opts[@]}" update >&2 && touch "$apt_dir/lists.done"; }
    (cd "$src_dir" && apt-get "${apt_opts[@]}" source "$1" >&2)
    found=$(find "$src_dir" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1)
  fi
  [ -n "$found" ] || { echo "the source package $1 did not unpack into $src_dir" >&2; exit 1; }
  echo "$found"
}
box2d_dir=$(fetch box2d)
fmt_dir=$(fetch fmtlib)
re2_dir=$(fetch re2)
# Debian's RE2 source leaves out its generated tables; they are made here as its own build makes
# them, from Debian's Unicode data.
make_table() {  # make_table FILE COMMAND...: FILE from the command's output, once
  local file=$1; shift
  if [ ! -s "$file" ]; then
    "$@" > "$file.part"
    mv "$file.part" "$file"
  fi
}
make_table "$re2_dir/re2/unicode_casefold.cc" /usr/bin/python3 "$re2_dir/re2/make_unicode_casefold.py"
make_table "$re2_dir/re2/unicode_groups.cc" /usr/bin/python3 "$re2_dir/re2/make_unicode_groups.py"
make_table "$re2_dir/re2/perl_groups.cc" perl "$re2_dir/re2/make_perl_groups.pl"

# The header-only packages, seen through their own folders only (never the machine's /usr/include,
# whose C library headers are not emscripten's).
headers=$out/include
mkdir -p "$headers"
for h in nlohmann glm; do
  [ -d /usr/include/$h ] || { echo "/usr/include/$h missing: run scripts/install-deps.sh" >&2; exit 1; }
  ln -sfn /usr/include/$h "$headers/$h"
done

emcmake cmake -S cli/wasm -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DTQ_WERROR=ON \
  -DTQ_SOURCE_DIR="$root" -DTQ_BOX2D_SOURCE_DIR="$box2d_dir" -DTQ_FMT_SOURCE_DIR="$fmt_dir" -DTQ_RE2_SOURCE_DIR="$re2_dir" \
  -DTQ_HEADERS_DIR="$headers" >/dev/null
cmake --build "$out/cmake" -j"$jobs"
cp "$out/cmake/torquelle_run.js" "$out/cmake/torquelle_run.wasm" "$out/cmake/float_charconv_test.js" \
  "$out/cmake/float_charconv_test.wasm" "$out/"
echo "built $out/torquelle_run.js and torquelle_run.wasm (the scenario runner, for Node)"

# The static site: the page as web/ has it, three.js, and the game's module with its content file.
# Its index.html names the worker as its transport: opened from any static file server, the game
# runs in the page.
site=$out/site
rm -rf "$site"
mkdir -p "$site/vendor"
cp -r web/index.html web/style.css web/js web/img "$site/"
three=/usr/share/javascript/three/three.min.js
[ -f "$three" ] || { echo "$three missing: run scripts/install-deps.sh (libjs-three)" >&2; exit 1; }
cp "$three" "$site/vendor/"
cp "$out/cmake/torquelle_page.js" "$out/cmake/torquelle_page.wasm" "$out/cmake/torquelle_page.data" "$site/"
sed -i 's|<meta charset="utf-8">|<meta charset="utf-8">\n<meta name="torquelle-transport" content="worker">|' "$site/index.html"
grep -q 'torquelle-transport' "$site/index.html" || { echo "could not mark $site/index.html as a static site" >&2; exit 1; }
echo "built the static site in $site ($(du -sh "$site" | cut -f1))"

if [ "$run_tests" = 1 ]; then
  (cd "$out" && node --no-experimental-fetch float_charconv_test.js)
  exec scripts/web-scenarios.sh --module "$out/torquelle_run.js"
fi
