#!/usr/bin/env bash
# Runs one command against a virtual X server of its own and returns the command's exit
# status. The server is stopped, and waited for, however the command ends: no server
# outlives this script. Should the script itself be killed, the server and the command
# are signalled as their parent dies, so neither is left either.
# Usage: run-on-xvfb.sh COMMAND [ARGUMENT...]
set -u

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vu-xvfb.XXXXXX")" || exit 1
xvfb_pid=""
command_pid=""

stop() {
  if [ -n "$command_pid" ]; then
    kill "$command_pid" 2>/dev/null
    wait "$command_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The server chooses a free display itself and names it on the pipe once it accepts
# clients, so parallel runs never race for a number.
mkfifo "$work/display"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t 30 display <"$work/display"
if [ -z "$display" ]; then
  echo "run-on-xvfb: the virtual X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
# Nothing more is read from the folder: gone now, it cannot be left behind.
rm -rf "$work"

DISPLAY=":$display" setpriv --pdeathsig TERM "$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
