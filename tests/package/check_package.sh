#!/usr/bin/env bash
# Builds the .deb, checks what it holds and says, unpacks it into a scratch
# root and starts the installed program headless against the stand-in service
# until it shows the sign-in screen.
# Usage: check_package.sh BUILD_DIR STANDIN_EXE
set -euo pipefail
build="$1"
standin="$2"
work="$(mktemp -d)"
standin_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb="$(ls "$work"/pkg/*.deb)"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) kB)"

# What the package says about itself.
info="$(dpkg-deb --info "$deb")"
depends="$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')"
for needed in libqt6webenginequick6 libqt6quick6 qml6-module-qtquick-controls qml6-module-qtquick-templates \
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtwebengine qml6-module-qtqml-workerscript; do
  printf '%s' "$depends" | grep -q "$needed" || fail "Depends lacks $needed: $depends"
done
printf '%s\n' "$info" | grep -q "^ Version: @VERSION@" || fail "the package version is not @VERSION@"

# What it installs.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/ruvo "usr/share/applications/@APP_ID@.desktop" "usr/share/metainfo/@APP_ID@.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/@APP_ID@.svg" usr/share/doc/ruvo/LICENSE \
  usr/share/doc/ruvo/THIRD-PARTY-NOTICES.md usr/share/doc/ruvo/Cairo-LICENSE.txt usr/share/doc/ruvo/copyright; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/@APP_ID@.png" ] || fail "no ${size}x${size} icon"
done
if find "$root" -name 'ruvo-standin' -o -name 'tst_*' | grep -q .; then fail "development programs in the package"; fi
desktop-file-validate "$root/usr/share/applications/@APP_ID@.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/@APP_ID@.metainfo.xml" || fail "appstreamcli validate"

# The installed program answers on its command line...
[ "$("$root/usr/bin/ruvo" --version)" = "RUVO @VERSION@" ] || fail "--version"

# ...and starts, headless, to the sign-in screen of the stand-in service.
"$standin" --port 0 --gateway-port 0 --data "$work/standin" --quiet >"$work/standin.out" 2>&1 &
standin_pid=$!
for _ in $(seq 300); do grep -q '^# ready' "$work/standin.out" && break; sleep 0.1; done
grep -q '^# ready' "$work/standin.out" || { cat "$work/standin.out"; fail "the stand-in did not start"; }
. "@PROJECT_SOURCE_DIR@/scripts/standin-settings.sh"
export_standin_settings "$work/standin.out"
export QT_QPA_PLATFORM=offscreen RUVO_DATA_DIR="$work/client" QT_LOGGING_RULES="ruvo.nav.info=true"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
"$root/usr/bin/ruvo" >"$work/client.log" 2>&1 &
client_pid=$!
for _ in $(seq 600); do
  grep -q 'replace with /EmailSignInScreen' "$work/client.log" && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q 'replace with /EmailSignInScreen' "$work/client.log" || { cat "$work/client.log"; fail "no sign-in screen"; }
echo "the installed program reached the sign-in screen"
