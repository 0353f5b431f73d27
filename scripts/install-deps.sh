#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, only when missing.
# Works as root on a fresh machine, or through sudo when run as a user. With --web, also what the
# WebAssembly build needs.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  libsqlite3-dev nlohmann-json3-dev libbox2d-dev libglm-dev libfmt-dev libcli11-dev libncurses-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev tmux sqlite3
  python3
  libboost-dev libjs-three libre2-dev
  chromium chromium-driver python3-selenium fonts-dejavu-core
)
# The WebAssembly build's compiler (about 800 MB), only with --web (scripts/web-build.sh asks for it),
# and what RE2's Unicode tables are made from there (Debian's source package leaves them out).
if [ "${1:-}" = --web ]; then
  packages+=(emscripten dpkg-dev unicode-data python3-six perl)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
