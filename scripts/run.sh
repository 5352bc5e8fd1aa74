#!/usr/bin/env bash
# Sets up and builds the client, starts the scripted hub and menu server on loopback, and
# starts the client against them: log in with any user name and password, accept the
# hub's self-signed certificate, and choose one of the two releases offered. The demos
# are launched from the home page's menu ("Demonstrations").
# Arguments are passed to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/env.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVU_FONT_CACHE="$VU_FONT_CACHE"
cmake --build build -j "$VU_JOBS" --target vuclient vupeer_standalone

peer_log="$(mktemp)"
peer_pid=""
trap '[ -n "$peer_pid" ] && { kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; }; rm -f "$peer_log"' EXIT

# Starts the scripted server on the port given (0: any free one) and sets $port to the
# port it names; fails when it ends before naming one.
start_peer() {
  build/tests/peer/vupeer_standalone --port "$1" >"$peer_log" 2>&1 &
  peer_pid=$!
  port=""
  # The server makes its certificate on the first run and then names its port.
  for _ in $(seq 1 300); do
    port="$(sed -n 's/^Scripted hub listening on 127\.0\.0\.1 port \([0-9][0-9]*\)$/\1/p' "$peer_log")"
    [ -n "$port" ] && return 0
    if ! kill -0 "$peer_pid" 2>/dev/null; then
      wait "$peer_pid" 2>/dev/null || true
      peer_pid=""
      return 1
    fi
    sleep 0.1
  done
  echo "The scripted server did not name its port in time:" >&2
  cat "$peer_log" >&2
  exit 1
}

# A fixed port, so that the next run finds the same host again (and with it the default
# release chosen with "Make this my default release."); another only when it is taken.
fixed_port=4433
if ! start_peer "$fixed_port"; then
  if grep -q "^Cannot listen" "$peer_log"; then
    echo "Port $fixed_port is taken; the scripted server takes another one." >&2
    start_peer 0 || { echo "The scripted server did not start:" >&2; cat "$peer_log" >&2; exit 1; }
  else
    echo "The scripted server did not start:" >&2
    cat "$peer_log" >&2
    exit 1
  fi
fi

# The web engine refuses to start as root while its sandbox is on, and would take the client
# down with it when the first web page opens.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX-1}"
  echo "Running as root: QTWEBENGINE_DISABLE_SANDBOX is set, which switches the web engine's sandbox off, since the engine does not start as root with it on."
fi

echo "Scripted hub and menu server on 127.0.0.1 port $port (any user name and password)."
sed -n 's/^Access code of /Access code of the menu /p' "$peer_log"
build/vuclient --host 127.0.0.1 --port "$port" "$@"
