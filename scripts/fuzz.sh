#!/usr/bin/env bash
# Builds the fuzzers (clang, in build-fuzz) and runs each in turn for the given number of
# seconds (default 600), starting from the seed corpus written by fuzz_seeds and keeping
# what each finds in build-fuzz/corpus/<fuzzer>. Stops at the first crash, leak, time-out
# or out-of-memory, whose input libFuzzer writes into build-fuzz/artifacts.
#   bash scripts/fuzz.sh [seconds] [fuzzer...]
# With --ci (used by scripts/test.sh) the corpus is a fresh temporary folder, so every
# run starts from the seeds alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
fi
seconds="${1:-600}"
[ $# -gt 0 ] && shift
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(fuzz_framereader fuzz_inflater fuzz_hubframes fuzz_hubcontrol fuzz_menuenvelope fuzz_menutree)

. scripts/env.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVU_FUZZ=ON \
  -DVU_BUILD_TESTS=OFF -DVU_FONT_CACHE="$VU_FONT_CACHE" >/dev/null
cmake --build build-fuzz -j "$VU_JOBS" --target vufuzzers

seeds="$root/build-fuzz/seeds"
rm -rf "$seeds"
build-fuzz/fuzz/fuzz_seeds "$seeds"
if [ "$ci" = 1 ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
else
  corpus="$root/build-fuzz/corpus"
fi

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp"
# One input may take 10 seconds, one allocation 128 MiB and the process 1.5 GiB: a frame
# of a few kilobytes that needs more is a fault of the kind these fuzzers are here for.
for fuzzer in "${fuzzers[@]}"; do
  mkdir -p "$corpus/$fuzzer" build-fuzz/artifacts
  echo "== $fuzzer: $seconds s"
  set +e
  "build-fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=128 \
    -print_final_stats=1 -artifact_prefix="$root/build-fuzz/artifacts/$fuzzer-" "$corpus/$fuzzer" "$seeds/$fuzzer" 2>&1 | grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)'
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    echo "$fuzzer failed (exit status $status)" >&2
    exit 1
  fi
done
