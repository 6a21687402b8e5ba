#!/bin/sh
# Run by check.sh inside a private D-Bus session and X server.
/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1
B="${RUVO_BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build}"
D=$(mktemp -d); export XDG_RUNTIME_DIR=$D/rt; mkdir -p $XDG_RUNTIME_DIR; chmod 700 $XDG_RUNTIME_DIR
$B/standin/ruvo-standin --port 0 --gateway-port 0 --data $D/standin > $D/standin.out 2>&1 &
for i in $(seq 1 50); do grep -q '^RUVO_API_BASE_URL=' $D/standin.out && break; sleep 0.2; done
. "$(dirname "$0")/../../scripts/standin-settings.sh" && export_standin_settings $D/standin.out
export RUVO_DATA_DIR=$D/client RUVO_SECRET_STORE=file QTWEBENGINE_DISABLE_SANDBOX=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
$B/src/ruvo > $D/client.log 2>&1 &
sleep 7
WID=$(xdotool search --onlyvisible --name "RUVO" | head -1)
xdotool windowfocus $WID; sleep 0.5
/usr/bin/python3 "$(dirname "$0")/dump_tree.py" "sign-in"
xdotool key Tab Tab Return; sleep 1.5
/usr/bin/python3 "$(dirname "$0")/dump_tree.py" "registration"
xdotool key Tab Tab Tab Tab Tab Tab; sleep 0.3
xdotool type "hidden-pass-42"; sleep 0.5
/usr/bin/python3 "$(dirname "$0")/dump_tree.py" "password typed"
kill %2 %3 2>/dev/null
