#!/usr/bin/env bash
# Sets up, builds and starts the client. Arguments are passed to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/env.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVU_FONT_CACHE="$VU_FONT_CACHE"
cmake --build build -j "$VU_JOBS"
exec build/vuclient "$@"
