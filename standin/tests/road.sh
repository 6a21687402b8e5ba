#!/usr/bin/env bash
# The user's roads through ruvo-standin, driven with curl:
#   e-mail sign-in of a not-active account, code from the outbox, coupon payment;
#   registration, then a card payment through the stand-in gateway;
#   and the refusals (wrong keys, unknown token, taken username).
# Usage: road.sh path/to/ruvo-standin
set -euo pipefail
BIN=${1:?usage: road.sh path/to/ruvo-standin}

DATA=$(mktemp -d)
OUT="$DATA/stdout.txt"
"$BIN" --port 0 --gateway-port 0 --data "$DATA" --quiet >"$OUT" 2>"$DATA/stderr.txt" &
PID=$!
cleanup() { kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; rm -rf "$DATA"; }
trap cleanup EXIT

for _ in $(seq 100); do grep -q '^# ready' "$OUT" && break; sleep 0.05; done
grep -q '^# ready' "$OUT" || { echo "FAIL: ruvo-standin did not start"; cat "$DATA/stderr.txt"; exit 1; }
eval "$(grep '^RUVO_' "$OUT")"
API=$RUVO_API_BASE_URL
SERVICE=${RUVO_API_BASE_URL%/api/}
GW=$RUVO_GATEWAY_BASE

# --- helpers -----------------------------------------------------------------
# req CURL-ARGS...: sets STATUS and BODY.
req() {
    local out
    out=$(curl -sS -H 'Expect:' -w '\n%{http_code}' "$@")
    STATUS=${out##*$'\n'}
    BODY=${out%$'\n'*}
}
# jv PATH: the JSON text of BODY's member at PATH (dots; numbers index arrays),
# so 0 and "0" differ. js PATH: the same value as bare text.
jsel() {
    python3 -c '
import sys, json
v = json.loads(sys.argv[2])
for k in [p for p in sys.argv[1].split(".") if p]:
    v = v[int(k)] if isinstance(v, list) else (v.get(k) if isinstance(v, dict) else None)
print(v if sys.argv[3] == "raw" and isinstance(v, str) else json.dumps(v, ensure_ascii=False))
' "$1" "$BODY" "$2"
}
jv() { jsel "$1" json; }
js() { jsel "$1" raw; }
check() {
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1: got [$2], want [$3]"
        echo "  status $STATUS, body: $BODY"
        exit 1
    fi
    echo "ok: $1"
}
# The client's written-out copy of a JSON answer: {name: value, ...}, texts bare.
plain() {
    python3 -c '
import sys, json
def w(v):
    if isinstance(v, dict): return "{" + ", ".join(k + ": " + w(x) for k, x in v.items()) + "}"
    if isinstance(v, list): return "[" + ", ".join(w(x) for x in v) + "]"
    if isinstance(v, bool): return "true" if v else "false"
    if v is None: return "null"
    return str(v)
print(w(json.loads(sys.argv[1])))
' "$1"
}
last_code() {
    req "$SERVICE/dev/outbox?email=$1"
    js "-1.code"
}

# --- refusals ----------------------------------------------------------------
req -F Action=ListClasses -F auth=wrong-key-000000000000 "$RUVO_LEGACY_URL"
check "wrong legacy key is refused" "$(jv status)" '"failed"'
req -F Action=ListUserBooks -F "auth=$RUVO_LEGACY_KEY" -F token=wrong -F id=1 "$RUVO_LEGACY_URL"
check "wrong books token is refused" "$(jv status)" '"failed"'
req -H 'Authorization: Bearer not-a-token' "${API}users/auth/profile"
check "unknown bearer token gives 401" "$STATUS" 401
check "401 comes with an envelope" "$(jv success)" false
req "${API}users/auth/profile"
check "missing bearer token gives 401" "$STATUS" 401
req -F name=Someone -F username=active_user -F email=active@example.com -F mobile=0591111111 \
    -F phone=099999999 -F password=secret -F city=Gaza "${API}users/auth/register"
check "taken username gives 422" "$STATUS" 422
check "422 lists the username" "$(jv data.username.0 | cut -c1)" '"'
check "422 lists the e-mail" "$(jv data.email.0 | cut -c1)" '"'
check "422 lists the mobile" "$(jv data.mobile.0 | cut -c1)" '"'
check "a free phone is not listed" "$(jv data.phone)" null
req -F email=nobody@example.com -F uuid=x "${API}users/auth/login"
check "unknown e-mail is refused" "$(jv success)" false

# --- sign-in of a not-active account and coupon payment ---------------------
req -F email=inactive@example.com -F uuid=road-device "${API}users/auth/login"
check "login answers success" "$(jv success)" true
check "login user is not active (integer 0)" "$(jv data.user.active)" 0
check "login user id is an integer" "$(jv data.user.id)" 2
TOKEN=$(js data.access_token)
req -H "Authorization: Bearer $TOKEN" "${API}users/auth/profile"
check "token is not usable before the code" "$STATUS" 401
CODE=$(last_code inactive%40example.com)
check "outbox holds a six-digit code" "$(grep -Ec '^[0-9]{6}$' <<<"$CODE")" 1
WRONG=$(printf '%06d' $(( (10#$CODE + 1) % 1000000 )))
req -F "code=$WRONG" -F email=inactive@example.com "${API}users/auth/verify-email-code"
check "a wrong code is refused" "$(jv success)" false
req -F "code=$CODE" -F email=inactive@example.com "${API}users/auth/verify-email-code"
check "the right code is accepted" "$(jv success)" true
req -F "code=$CODE" -F email=inactive@example.com "${API}users/auth/verify-email-code"
check "a code works once" "$(jv success)" false
req -H "Authorization: Bearer $TOKEN" "${API}users/auth/profile"
check "profile after verification" "$STATUS" 200
check "profile shows active 0" "$(jv data.active)" 0
req -H "Authorization: Bearer $TOKEN" -F plan_id=1 -F code=NO-SUCH-COUPON -F payment_details= -F type=coupon "${API}users/auth/pay"
check "an unknown coupon is refused" "$(jv success)" false
req -H "Authorization: Bearer $TOKEN" -F plan_id=1 -F code=RUVO-SPENT -F payment_details= -F type=coupon "${API}users/auth/pay"
check "a used-up coupon is refused" "$(jv success)" false
req -H "Authorization: Bearer $TOKEN" -F plan_id=1 -F 'code=RUVO-DEMO-2026 ' -F payment_details= -F type=coupon "${API}users/auth/pay"
check "coupon payment succeeds" "$(jv success)" true
check "coupon quantity went down" "$(jv data.quantity)" 999
check "coupon value is a text" "$(jv data.value)" '"100"'
req -H "Authorization: Bearer $TOKEN" "${API}users/auth/profile"
check "profile shows active 1 after the coupon" "$(jv data.active)" 1
req -H "Authorization: Bearer $TOKEN" -F plan_id=2 -F code= -F payment_details= -F type=telelink "${API}users/auth/pay"
check "telelink order succeeds" "$(jv success)" true
check "telelink order number is an integer" "$(jv data.id)" 1
OTHER_TOKEN=$TOKEN

# --- registration, then a card payment --------------------------------------
req -F 'name=طالب جديد' -F username=road_user -F email=road@example.com -F mobile=0597777777 \
    -F phone= -F password=road-secret -F 'city=الخليل' "${API}users/auth/register"
check "registration succeeds" "$(jv success)" true
check "a new account is not active" "$(jv data.user.active)" 0
CODE=$(last_code road%40example.com)
req -F "code=$CODE" -F email=road@example.com "${API}users/auth/verify-email-code"
check "registration code is accepted" "$(jv success)" true
req -F email=road@example.com -F uuid=road-device "${API}users/auth/login"
TOKEN=$(js data.access_token)
USER_ID=$(js data.user.id)
req -F "code=$(last_code road%40example.com)" -F email=road@example.com "${API}users/auth/verify-email-code"
check "sign-in code is accepted" "$(jv success)" true

req -H "Authorization: Bearer $TOKEN" "${API}admins/settings"
check "settings answer success" "$(jv success)" true
SECRET=$(js data.secret_key)
check "settings carry the public key" "$(jv data.public_key | cut -c1)" '"'
req "${API}users/auth/plans"
check "the third plan costs 150" "$(jv data.2.price)" 150
PLAN=$(jv data.2.id)

req -H "Authorization: Bearer wrong" --data-urlencode email=road@example.com -d amount=15000 "$GW/transaction/initialize"
check "initialize with a wrong key is refused" "$(jv status)" false

init() {  # init EMAIL: initialize a transaction for the 150 plan
    req -H "Authorization: Bearer $SECRET" -H 'Accept: application/json' \
        --data-urlencode "email=$1" -d amount=15000 \
        -d "metadata%5Buser_id%5D=$USER_ID" -d "metadata%5Bplan_id%5D=$PLAN" "$GW/transaction/initialize"
}
init road@example.com
check "initialize answers status true" "$(jv status)" true
PAY_URL=$(js data.authorization_url)
REF=$(js data.reference)
req "$PAY_URL"
check "payment page is served" "$STATUS" 200
check "payment page holds a form" "$(grep -c '<form' <<<"$BODY")" 1
req -o /dev/null -D - -d 'card_number=4242 4242 4242 4242' -d expiry=12/30 -d cvc=123 "$PAY_URL"
check "the good card redirects" "$STATUS" 303
check "it redirects to the closing address" "$(tr -d '\r' <<<"$BODY" | sed -n 's/^[Ll]ocation: //p')" "$GW/close"
req "$GW/close"
check "closing page is served" "$STATUS" 200
req -H "Authorization: Bearer $SECRET" "$GW/transaction/verify/$REF"
check "verify answers status true" "$(jv status)" true
check "verify says success" "$(jv data.status)" '"success"'
DETAILS=$(plain "$BODY")
req "$GW/dev/transactions"
check "gateway recorded the amount (150 x 100)" "$(jv 0.amount)" 15000
check "gateway recorded the plan" "$(jv 0.metadata.plan_id)" "\"$PLAN\""
check "gateway recorded the user" "$(jv 0.metadata.user_id)" "\"$USER_ID\""
check "gateway recorded the e-mail" "$(jv 0.email)" '"road@example.com"'
req -H "Authorization: Bearer $TOKEN" -F "plan_id=$PLAN" -F code= -F "payment_details=$DETAILS" -F type=visa "${API}users/auth/pay"
check "visa payment is accepted" "$(jv success)" true
req -H "Authorization: Bearer $TOKEN" "${API}users/auth/profile"
check "profile shows active 1 after the card" "$(jv data.active)" 1
req -H "Authorization: Bearer $TOKEN" -F "plan_id=$PLAN" -F code= -F "payment_details=$DETAILS" -F type=visa "${API}users/auth/pay"
check "a transaction pays once" "$(jv success)" false

init road@example.com
PAY_URL=$(js data.authorization_url)
REF=$(js data.reference)
req -o /dev/null -d 'card_number=4242424242424242' "$PAY_URL"
req -H "Authorization: Bearer $SECRET" "$GW/transaction/verify/$REF"
DETAILS=$(plain "$BODY")
req -H "Authorization: Bearer $OTHER_TOKEN" -F "plan_id=$PLAN" -F code= -F "payment_details=$DETAILS" -F type=visa "${API}users/auth/pay"
check "another account cannot use the transaction" "$(jv success)" false
req -H "Authorization: Bearer $TOKEN" -F plan_id=1 -F code= -F "payment_details=$DETAILS" -F type=visa "${API}users/auth/pay"
check "a transaction pays only its own plan" "$(jv success)" false

init road@example.com
PAY_URL=$(js data.authorization_url)
REF=$(js data.reference)
req -o /dev/null -d 'card_number=4000 0000 0000 0002' "$PAY_URL"
check "the declined card also redirects" "$STATUS" 303
req -H "Authorization: Bearer $SECRET" "$GW/transaction/verify/$REF"
check "verify says failed" "$(jv data.status)" '"failed"'
DETAILS=$(plain "$BODY")
req -H "Authorization: Bearer $TOKEN" -F "plan_id=$PLAN" -F code= -F "payment_details=$DETAILS" -F type=visa "${API}users/auth/pay"
check "a declined transaction does not pay" "$(jv success)" false

# --- contact messages ---------------------------------------------------------
req -H 'Content-Type: application/json; charset=utf-8' -H "Authorization: Bearer $TOKEN" \
    -d '{"name":"سارة","phone_number":"0591234567","email":"s@example.com","Details":"مرحبا"}' "$RUVO_CONTACT_URL"
check "contact message is stored" "$(jv success)" true
req -H 'Content-Type: application/json' -d '{"name":"x","phone_number":"1","email":"e@example.com"}' "$RUVO_CONTACT_URL"
check "contact message without Details is refused" "$(jv success)" false
check "the refusal names a reason" "$(js message | grep -c Details)" 1
req "$SERVICE/dev/contacts"
check "the stored message recorded the Authorization header" "$(jv 0.authorization)" true

echo "road passed"
