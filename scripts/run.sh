#!/usr/bin/env bash
# Sets up and builds the client, starts the scripted hub and menu server on loopback, and
# starts the client against them: log in with any user name and password, accept the
# hub's self-signed certificate, and choose one of the two releases offered.
# Arguments are passed to the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
. scripts/env.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVU_FONT_CACHE="$VU_FONT_CACHE"
cmake --build build -j "$VU_JOBS" --target vuclient vupeer_standalone

peer_log="$(mktemp)"
build/tests/peer/vupeer_standalone >"$peer_log" 2>&1 &
peer_pid=$!
trap 'kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; rm -f "$peer_log"' EXIT

# The server makes its certificate on the first run and then names its port.
port=""
for _ in $(seq 1 300); do
  port="$(sed -n 's/^Scripted hub listening on 127\.0\.0\.1 port \([0-9][0-9]*\)$/\1/p' "$peer_log")"
  [ -n "$port" ] && break
  if ! kill -0 "$peer_pid" 2>/dev/null; then
    echo "The scripted server did not start:" >&2
    cat "$peer_log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The scripted server did not name its port in time:" >&2
  cat "$peer_log" >&2
  exit 1
fi

echo "Scripted hub and menu server on 127.0.0.1 port $port (any user name and password)."
sed -n 's/^Access code of /Access code of the menu /p' "$peer_log"
build/vuclient --host 127.0.0.1 --port "$port" "$@"
