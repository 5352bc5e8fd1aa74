#!/usr/bin/env bash
# Builds the fuzzers (clang, in build-fuzz) and runs each for the given number of seconds
# (default 600), at most N at a time (-j N, default 1, each under nice). Every run starts
# by replaying, whole, the corpus kept in the repository (fuzz/corpus/<fuzzer>: minimised
# inputs, every input that ever found a fault among them) and the seeds that fuzz_seeds
# writes, so a fault once found stays found; what a run finds is kept in
# build-fuzz/corpus/<fuzzer> and its log in build-fuzz/logs/<fuzzer>.log. A run stops at
# the first crash, leak, time-out or out-of-memory, whose input libFuzzer writes into
# build-fuzz/artifacts.
#   bash scripts/fuzz.sh [-j N] [seconds] [fuzzer...]
# With --ci (used by scripts/test.sh) the found inputs go to a temporary folder, and the
# step looks for faults, not for the machine's load: an input may take 60 seconds, not 10
# (a hang is still caught; a window-driving input under the sanitizers on a busy machine
# is not taken for one), at most half the cores run fuzzers, and not under nice, as the
# tests before them are not.
# With --out DIR, the logs and what a run finds are written under DIR instead of build-fuzz.
# With --keep-going, a run goes on past what it finds (libFuzzer's fork mode, one child
# at a time): each crash, time-out and out-of-memory is written to build-fuzz/artifacts and
# counted, and the run lasts its full time.
# With --merge, nothing runs: the inputs found (build-fuzz/corpus) that reach code the
# kept corpus does not are added to it, minimised.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
ci=0
merge=0
keep_going=0
jobs=1
out=build-fuzz
# What one input may take with --ci, in seconds (tests/scripts/fuzz_step_check.sh reads it).
ci_timeout=60
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=1; shift ;;
    --out) out="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    --keep-going) keep_going=1; shift ;;
    -j) jobs="$2"; shift 2 ;;
    *) break ;;
  esac
done
seconds="${1:-600}"
[ $# -gt 0 ] && shift
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(fuzz_framereader fuzz_inflater fuzz_hubframes fuzz_hubcontrol fuzz_hublink
  fuzz_menuenvelope fuzz_menutree fuzz_menupages fuzz_filebrowser fuzz_fileviewers fuzz_settingsfile fuzz_vtparser
  fuzz_gridlookup fuzz_formdescription fuzz_formxml fuzz_classicsession fuzz_channelpages fuzz_servertext)

# These keep a main window (or a whole log-in road) for the process: a leak check after
# every new input would scan its heap each time and cost most of the run. Their leaks are
# found by the check at the end of the run instead.
kept_window=" fuzz_hublink fuzz_menupages fuzz_filebrowser fuzz_fileviewers fuzz_settingsfile fuzz_formxml
  fuzz_classicsession "

# The PDF viewer renders a page to at most 256 MiB by design; past that is a finding.
declare -A malloc_limit=([fuzz_fileviewers]=320)
declare -A rss_limit=([fuzz_fileviewers]=2048)

. scripts/env.sh
mkdir -p "$out"
out="$(cd "$out" && pwd)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVU_FUZZ=ON \
  -DVU_BUILD_TESTS=OFF -DVU_FONT_CACHE="$VU_FONT_CACHE" >/dev/null
cmake --build build-fuzz -j "$VU_JOBS" --target vufuzzers

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp"

if [ "$merge" = 1 ]; then
  mkdir -p "$out/artifacts"
  for fuzzer in "${fuzzers[@]}"; do
    [ -d "build-fuzz/corpus/$fuzzer" ] || continue
    mkdir -p "fuzz/corpus/$fuzzer"
    echo "== $fuzzer: merging into fuzz/corpus/$fuzzer"
    # An input is kept for the code it reaches, not for how often it runs a line, so the
    # kept corpus stays small and its replay in CI short.
    "build-fuzz/fuzz/$fuzzer" -merge=1 -use_counters=0 -detect_leaks=0 -timeout=10 -rss_limit_mb="${rss_limit[$fuzzer]:-1536}" \
      -malloc_limit_mb="${malloc_limit[$fuzzer]:-128}" -artifact_prefix="$out/artifacts/$fuzzer-" \
      "fuzz/corpus/$fuzzer" "build-fuzz/corpus/$fuzzer" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
  done
  exit 0
fi

seeds="$root/build-fuzz/seeds"
rm -rf "$seeds"
build-fuzz/fuzz/fuzz_seeds "$seeds"
if [ "$ci" = 1 ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
else
  corpus="$root/build-fuzz/corpus"
fi
mkdir -p "$out/artifacts" "$out/logs"

timeout=10
runner=(nice)
# What one step of an input that drives windows (an envelope and what it sets off; see
# fuzz/InputBudget.h) may cost the thread that drives them, in milliseconds of its own CPU
# time at the pace of a twin timed beside it: the slowest step of the kept corpus, a PDF
# page rendered at its largest, takes under a second. Checked in the long runs only: the
# short runs of CI look for faults that end no input (libFuzzer's time-out), not for slow
# steps.
step_cpu_ms=3000
[ "$ci" = 1 ] || export VU_FUZZ_STEP_CPU_MS=$step_cpu_ms
if [ "$ci" = 1 ]; then
  timeout=$ci_timeout
  runner=()
  half=$(( $(nproc) / 2 ))
  [ "$half" -ge 1 ] || half=1
  [ "$jobs" -le "$half" ] || jobs=$half
fi

# One input may take 10 seconds (60 with --ci), one allocation 128 MiB and the process 1.5 GiB (unless
# set above): an input of a few kilobytes that needs more is a fault of the kind these
# fuzzers are here for. The longest input of the kept corpus (at least 4 KiB) bounds what
# mutation makes; a longer seed is replayed by itself first, whole.
run_one() {
  local fuzzer="$1"
  mkdir -p "$corpus/$fuzzer" "fuzz/corpus/$fuzzer" "$seeds/$fuzzer"
  local longest
  longest=$(find "fuzz/corpus/$fuzzer" -type f -printf '%s\n' | sort -n | tail -1)
  local max_len=$(( ${longest:-0} > 4096 ? ${longest:-0} : 4096 ))
  local options=(-timeout="$timeout" -rss_limit_mb="${rss_limit[$fuzzer]:-1536}" -malloc_limit_mb="${malloc_limit[$fuzzer]:-128}"
    -artifact_prefix="$out/artifacts/$fuzzer-")
  [[ "$kept_window" == *" $fuzzer "* ]] && options+=(-detect_leaks=0)
  : > "$out/logs/$fuzzer.log"
  local long=()
  mapfile -t long < <(find "$seeds/$fuzzer" -type f -size +"$max_len"c)
  if [ ${#long[@]} -gt 0 ]; then
    "${runner[@]}" "build-fuzz/fuzz/$fuzzer" "${options[@]}" "${long[@]}" >> "$out/logs/$fuzzer.log" 2>&1 || return
  fi
  [ -f "fuzz/dict/$fuzzer.dict" ] && options+=(-dict="fuzz/dict/$fuzzer.dict")
  # The kept corpus and the seeds are replayed whole first; the seconds asked for are
  # spent fuzzing after that replay, however long it takes.
  local start=$SECONDS
  "${runner[@]}" "build-fuzz/fuzz/$fuzzer" "${options[@]}" -runs=0 -max_len="$max_len" "fuzz/corpus/$fuzzer" "$seeds/$fuzzer" \
    >> "$out/logs/$fuzzer.log" 2>&1 || return
  local replay=$((SECONDS - start))
  [ "$keep_going" = 1 ] && options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  "${runner[@]}" "build-fuzz/fuzz/$fuzzer" "${options[@]}" -max_total_time="$((seconds + replay))" -max_len="$max_len" -print_final_stats=1 \
    "$corpus/$fuzzer" "fuzz/corpus/$fuzzer" "$seeds/$fuzzer" >> "$out/logs/$fuzzer.log" 2>&1
}

failed=()
running=0
declare -A pids
for fuzzer in "${fuzzers[@]}"; do
  echo "== $fuzzer: $seconds s"
  run_one "$fuzzer" &
  pids[$fuzzer]=$!
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
for fuzzer in "${fuzzers[@]}"; do
  set +e
  wait "${pids[$fuzzer]}"
  status=$?
  set -e
  log="$out/logs/$fuzzer.log"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec)' "$log" \
    | sed "s/^/$fuzzer: /" || true
  # A run that goes on past its findings reports from its last status line.
  grep -E '^#[0-9]+: cov:' "$log" | tail -1 | sed "s/^/$fuzzer: /" || true
  if [ "$status" -ne 0 ]; then
    grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' "$log" | tail -60 >&2
    echo "$fuzzer failed (exit status $status); its log is $log" >&2
    failed+=("$fuzzer")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
