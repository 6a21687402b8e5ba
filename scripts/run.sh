#!/usr/bin/env bash
# Sets up what is missing, builds the client and the stand-in service (nothing
# else), starts the stand-in and opens the client on it.
# Usage: scripts/run.sh [client arguments...]
# RUVO_BUILD_DIR picks the build folder (default: build/). With RUVO_API_BASE_URL
# already set, no stand-in is started and the client uses your settings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RUVO_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" "$build" ruvo ruvo-standin

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1 # Chromium refuses its sandbox as root

standin="$build/standin/ruvo-standin"
if [ -z "${RUVO_API_BASE_URL:-}" ] && [ -x "$standin" ]; then
  data="${RUVO_STANDIN_DATA:-$root/.cache/standin}"
  mkdir -p "$data"
  out="$(mktemp)"
  # HTTPS, with a certificate the stand-in makes for itself in $data/tls at
  # first start; the client is told to trust exactly that one.
  "$standin" --https --port 0 --gateway-port 0 --data "$data" >"$out" 2>&1 &
  standin_pid=$!
  trap 'kill $standin_pid 2>/dev/null; rm -f "$out"' EXIT
  for _ in $(seq 200); do grep -q '^# ready' "$out" && break; sleep 0.05; done
  . "$root/scripts/standin-settings.sh"
  export_standin_settings "$out"
  cat <<EOT
Stand-in service at $RUVO_API_BASE_URL
Demo accounts (sign in with the address, then the six-character code):
  active@example.com     a subscribed pupil: classes and books
  inactive@example.com   no subscription yet: plans, coupon RUVO-DEMO-2026, test card 4242 4242 4242 4242
The code "sent by e-mail" appears at ${RUVO_API_BASE_URL%api/}dev/outbox (and in $out).
EOT
fi
export RUVO_DATA_DIR="${RUVO_DATA_DIR:-$root/.cache/client}"
"$build/src/ruvo" "$@"
