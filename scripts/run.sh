#!/usr/bin/env bash
# Sets up what is missing, builds, starts the local stand-in service and opens the client on it.
# Usage: scripts/run.sh [client arguments...]
# With RUVO_API_BASE_URL already set, no stand-in is started and the client uses your settings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/setup.sh" "$build"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1 # Chromium refuses its sandbox as root

standin="$build/standin/ruvo-standin"
if [ -z "${RUVO_API_BASE_URL:-}" ] && [ -x "$standin" ]; then
  data="${RUVO_STANDIN_DATA:-$root/.cache/standin}"
  mkdir -p "$data"
  out="$(mktemp)"
  "$standin" --port 0 --gateway-port 0 --data "$data" >"$out" 2>&1 &
  standin_pid=$!
  trap 'kill $standin_pid 2>/dev/null; rm -f "$out"' EXIT
  for _ in $(seq 200); do grep -q '^# ready' "$out" && break; sleep 0.05; done
  eval "$(grep '^RUVO_[A-Z0-9_]*=' "$out" | sed 's/^/export /')"
  echo "Stand-in service at $RUVO_API_BASE_URL (codes sent by e-mail appear in $out and at ${RUVO_API_BASE_URL%api/}dev/outbox)"
fi
export RUVO_DATA_DIR="${RUVO_DATA_DIR:-$root/.cache/client}"
"$build/src/ruvo" "$@"
