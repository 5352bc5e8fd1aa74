#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test;
# then builds the fuzzers with clang; each replays its kept corpus and fuzzes for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/env.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVU_SANITIZE=ON -DVU_FONT_CACHE="$VU_FONT_CACHE"
cmake --build build-asan -j "$VU_JOBS"
(cd build-asan && ctest --output-on-failure -j "$VU_JOBS" --timeout 300)
bash scripts/fuzz.sh --ci -j "$VU_JOBS" "${VU_FUZZ_SECONDS:-8}"
# The fuzz step itself: slow set-up does not fail it, a hanging input does.
bash tests/scripts/fuzz_step_check.sh
