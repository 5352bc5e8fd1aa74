#!/usr/bin/env bash
# Installs what the build, the tests and the built-in fonts need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libprotobuf-dev protobuf-compiler zlib1g-dev libx11-dev libxdamage-dev
  libvterm-dev
  openssl xvfb xauth valgrind
  qtpdf5-dev qtwebengine5-dev
  clang libclang-rt-14-dev
  fonts-open-sans fonts-material-design-icons-iconfont
)
# npm fetches one font package; a machine that already has npm keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Source Code Pro comes from an npm package; it is unpacked into a cache outside the source tree.
. "$(dirname "$0")/env.sh"
cache="$VU_FONT_CACHE"
if [ ! -d "$cache/package/TTF" ]; then
  mkdir -p "$cache"
  (cd "$cache" && rm -f source-code-pro-*.tgz && npm pack --silent source-code-pro@2.42.0 >/dev/null && tar xzf source-code-pro-2.42.0.tgz)
fi
