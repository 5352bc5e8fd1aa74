#!/usr/bin/env bash
# Checks that the client's program starts without the web engine: neither the program nor
# any library it needs at start brings it in. The web pages' library next to the program
# does, when the first web page loads it.
# Usage: web-engine-not-linked.sh PROGRAM
set -euo pipefail
program="$1"
library="$(dirname "$program")/libvuweb.so"

needed="$(readelf -d "$program" | grep '(NEEDED)' || true)"
if [ -z "$needed" ]; then
  echo "readelf names no library that $program needs" >&2
  exit 1
fi
if grep -i webengine <<<"$needed"; then
  echo "$program itself needs the web engine" >&2
  exit 1
fi
if ldd "$program" | grep -i webengine; then
  echo "A library that $program needs at start brings in the web engine" >&2
  exit 1
fi
# Read whole first: grep -q stops at the first match, and under pipefail the reader's
# broken pipe would count as a failure.
library_needs="$(ldd "$library" 2>&1 || true)"
if ! grep -q 'libQt5WebEngineWidgets' <<<"$library_needs"; then
  echo "The web pages' library $library is missing or does not bring in the web engine" >&2
  exit 1
fi
echo "$program starts without the web engine; $library brings it in"
