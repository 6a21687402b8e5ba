#!/usr/bin/env bash
# Starting ruvo-standin: it prints its client settings once both ports
# listen, serves at once, keeps its store between runs, refills it with
# --reset, and takes settings from --config and the environment.
# Usage: startup.sh path/to/ruvo-standin
set -euo pipefail
BIN=${1:?usage: startup.sh path/to/ruvo-standin}
DATA=$(mktemp -d)
PID=
stop() { if [[ -n "$PID" ]]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; PID=; fi; }
trap 'stop; rm -rf "$DATA"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }

# start OUTFILE ARGS...: starts in the background, waits for "# ready".
start() {
    local out=$1; shift
    "$@" >"$out" 2>"$out.err" &
    PID=$!
    for _ in $(seq 1000); do
        grep -q '^# ready' "$out" && return 0
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.01
    done
    cat "$out.err"
    fail "no '# ready' line from: $*"
}

T0=$(date +%s%N)
start "$DATA/out1" "$BIN" --port 0 --gateway-port 0 --data "$DATA/store"
MS=$(( ($(date +%s%N) - T0) / 1000000 ))
# A loose bound: CI machines are shared; the benchmark figure is about 0.1 s.
(( MS < 10000 )) || fail "start took ${MS} ms"
ok "started and printed its settings in ${MS} ms"

for name in RUVO_API_BASE_URL RUVO_LEGACY_URL RUVO_LEGACY_KEY RUVO_BOOKS_TOKEN RUVO_CONTACT_URL \
            RUVO_GATEWAY_BASE RUVO_SUPPORT_PHONE1 RUVO_SUPPORT_PHONE2 RUVO_CONTACT_EMAIL1 RUVO_CONTACT_EMAIL2; do
    grep -q "^$name=" "$DATA/out1" || fail "$name is not printed"
done
ok "all ten client settings are printed"
# Every other line is a comment, so the whole output can be evaluated.
( eval "$(cat "$DATA/out1")" ) || fail "the output is not shell-safe"
eval "$(grep '^RUVO_' "$DATA/out1")"
[[ "$RUVO_API_BASE_URL" =~ ^http://127\.0\.0\.1:[0-9]+/api/$ ]] || fail "API base $RUVO_API_BASE_URL"
[[ "$RUVO_LEGACY_URL" == "${RUVO_API_BASE_URL%api/}new-api/App.php" ]] || fail "legacy URL $RUVO_LEGACY_URL"
[[ "$RUVO_CONTACT_URL" == "${RUVO_API_BASE_URL}v1/contacts" ]] || fail "contact URL $RUVO_CONTACT_URL"
[[ "$RUVO_GATEWAY_BASE" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "gateway base $RUVO_GATEWAY_BASE"
[[ "$RUVO_GATEWAY_BASE" != "${RUVO_API_BASE_URL%/api/}" ]] || fail "the gateway needs its own port"
[[ ${#RUVO_LEGACY_KEY} == 21 ]] || fail "the legacy key has ${#RUVO_LEGACY_KEY} characters"
[[ ${#RUVO_BOOKS_TOKEN} == 50 ]] || fail "the books token has ${#RUVO_BOOKS_TOKEN} characters"
ok "settings have the expected shape"

BODY=$(curl -sS -H 'Expect:' -F Action=ListClasses -F "auth=$RUVO_LEGACY_KEY" "$RUVO_LEGACY_URL")
grep -q '"status":"success"' <<<"$BODY" || fail "ListClasses: $BODY"
curl -sS -o /dev/null -w '%{http_code}' "$RUVO_GATEWAY_BASE/close" | grep -q 200 || fail "gateway does not serve"
ok "serves the service and the gateway"

# Only 127.0.0.1: the ports are not open on another local address.
PORT=${RUVO_API_BASE_URL#http://127.0.0.1:}; PORT=${PORT%%/*}
if curl -s -o /dev/null --max-time 2 "http://127.0.0.2:$PORT/dev/stats"; then
    fail "answers on 127.0.0.2"
fi
ok "not reachable on 127.0.0.2"

# A registration survives a restart; --reset forgets it.
curl -sS -H 'Expect:' -F name=Keep -F username=keep_me -F email=keep@example.com -F mobile=0598888888 \
     -F password=pw -F city=Gaza "${RUVO_API_BASE_URL}users/auth/register" | grep -q '"success":true' \
     || fail "registration"
stop
start "$DATA/out2" "$BIN" --port 0 --gateway-port 0 --data "$DATA/store" --quiet
eval "$(grep '^RUVO_' "$DATA/out2")"
curl -sS -H 'Expect:' -F email=keep@example.com -F uuid=u "${RUVO_API_BASE_URL}users/auth/login" \
     | grep -q '"success":true' || fail "the account did not survive a restart"
ok "the store survives a restart"
stop
start "$DATA/out3" "$BIN" --port 0 --gateway-port 0 --data "$DATA/store" --quiet --reset
eval "$(grep '^RUVO_' "$DATA/out3")"
curl -sS -H 'Expect:' -F email=keep@example.com -F uuid=u "${RUVO_API_BASE_URL}users/auth/login" \
     | grep -q '"success":false' || fail "--reset kept the account"
ok "--reset refills the demo data"
stop

# --config and the environment.
cat >"$DATA/custom.ini" <<'INI'
[General]
RUVO_LEGACY_KEY=custom-legacy-key-21c
RUVO_BOOKS_TOKEN=CustomBooksToken0123456789CustomBooksToken012345678
RUVO_SUPPORT_PHONE1=0500000000
[standin]
gateway_secret_key=sk_custom
INI
RUVO_SUPPORT_PHONE1="05 it's quoted" start "$DATA/out4" "$BIN" --port 0 --gateway-port 0 \
    --data "$DATA/store2" --config "$DATA/custom.ini" --quiet
eval "$(grep '^RUVO_' "$DATA/out4")"
[[ "$RUVO_LEGACY_KEY" == custom-legacy-key-21c ]] || fail "--config not read: $RUVO_LEGACY_KEY"
[[ "$RUVO_SUPPORT_PHONE1" == "05 it's quoted" ]] || fail "environment override: $RUVO_SUPPORT_PHONE1"
ok "--config is read, the environment wins and values are quoted"
stop

# --https: a certificate of its own, made once in the data folder, its key
# private, trusted by a client told to trust exactly it, kept across restarts.
start "$DATA/out5" "$BIN" --https --port 0 --gateway-port 0 --data "$DATA/tls-store" --quiet
eval "$(grep '^RUVO_' "$DATA/out5")"
[[ "$RUVO_API_BASE_URL" =~ ^https://127\.0\.0\.1:[0-9]+/api/$ ]] || fail "HTTPS API base $RUVO_API_BASE_URL"
[[ "$RUVO_GATEWAY_BASE" =~ ^https:// ]] || fail "HTTPS gateway base $RUVO_GATEWAY_BASE"
[[ -f "$RUVO_TRUSTED_CERTIFICATE" ]] || fail "no certificate file printed"
[[ "$(stat -c %a "$DATA/tls-store/tls/standin-identity.pem")" == 600 ]] || fail "the key is not private"
curl -sS --cacert "$RUVO_TRUSTED_CERTIFICATE" "${RUVO_API_BASE_URL}users/auth/plans" | grep -q '"success":true' \
    || fail "HTTPS with the printed certificate"
if curl -sS "${RUVO_API_BASE_URL}users/auth/plans" >/dev/null 2>&1; then fail "trusted without the certificate"; fi
# A client that asks to close after the answer still gets it, whole, over TLS 1.2 and 1.3.
for version in 1.2 1.3; do
    for _ in 1 2 3 4 5; do
        curl -sS -H 'Connection: close' --tls-max "$version" --cacert "$RUVO_TRUSTED_CERTIFICATE" \
            "${RUVO_API_BASE_URL}users/auth/plans" | grep -q '"success":true' \
            || fail "an answer before closing was lost over TLS $version"
    done
done
FIRST=$(sha256sum <"$RUVO_TRUSTED_CERTIFICATE")
stop
start "$DATA/out6" "$BIN" --https --port 0 --gateway-port 0 --data "$DATA/tls-store" --quiet
[[ "$(sha256sum <"$RUVO_TRUSTED_CERTIFICATE")" == "$FIRST" ]] || fail "the certificate was made again"
ok "--https serves TLS with its own certificate, made once"
stop
if "$BIN" --public-origin 'not an origin' --data "$DATA/x" >/dev/null 2>&1; then fail "a bad origin was accepted"; fi

# Wrong options fail clearly.
if "$BIN" --port 70000 --data "$DATA/x" >/dev/null 2>&1; then fail "a bad port was accepted"; fi
ok "a bad port is refused"
echo "startup passed"
