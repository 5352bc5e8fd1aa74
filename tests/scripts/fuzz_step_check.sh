#!/usr/bin/env bash
# Checks the fuzz step of scripts/test.sh (scripts/fuzz.sh --ci): it looks for faults, not
# for the machine's load. With the harnesses' check switches, one fuzzer's set-up takes
# longer than an input may take, and every input of another never ends, in one run of the
# step: the first fuzzer passes, since set-up is no input's work, and the second stops as
# a time-out. Run by scripts/test.sh after the fuzz step, with the fuzzers that step
# built; its logs and findings go to a temporary folder, not to build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

limit=$(sed -n 's/^ci_timeout=\([0-9][0-9]*\)$/\1/p' scripts/fuzz.sh)
if [ -z "$limit" ]; then
  echo "fuzz step check: scripts/fuzz.sh names no ci_timeout" >&2
  exit 1
fi
slow=$((limit + 10))
# The run is stopped after an hour whatever happens: a guard for the check itself, should
# it never end, far past what it takes on a busy machine.
set +e
VU_FUZZ_CHECK_SLOW_SETUP=$slow VU_FUZZ_CHECK_HANG=fuzz_formxml timeout 3600 \
  bash scripts/fuzz.sh --ci --out "$out" -j 2 2 fuzz_classicsession fuzz_formxml > "$out/step.txt" 2>&1
status=$?
set -e

failures=0
expect() {
  local what="$1"
  shift
  if "$@"; then
    echo "fuzz step check: $what: yes"
  else
    echo "fuzz step check: $what: NO" >&2
    failures=$((failures + 1))
  fi
}
slow_log="$out/logs/fuzz_classicsession.log"
hang_log="$out/logs/fuzz_formxml.log"
kept() { compgen -G "$out/artifacts/fuzz_formxml-timeout-*" >/dev/null; }

expect "set-up was slowed by $slow s, past the limit of $limit s on an input" \
  grep -q "^set-up slowed by $slow s" "$slow_log"
expect "the step failed, and not by the guard" test "$status" -ne 0 -a "$status" -ne 124
expect "only the fuzzer whose inputs hang failed" grep -qx "failed: fuzz_formxml" "$out/step.txt"
expect "the fuzzer with slow set-up replayed its corpus and fuzzed" \
  test "$(grep -c '^#[0-9]*[[:space:]]*DONE' "$slow_log")" -eq 2
expect "an input hung" grep -q "^an input hangs for the fuzz step's check" "$hang_log"
expect "the run stopped on it as a time-out" grep -q "ERROR: libFuzzer: timeout" "$hang_log"
expect "the hanging input was kept" kept

if [ "$failures" -gt 0 ]; then
  tail -60 "$out/step.txt" >&2
  exit 1
fi
