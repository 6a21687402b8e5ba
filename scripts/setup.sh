#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (packages and fonts) and builds it.
# Usage: scripts/setup.sh [build-dir [target...]]   (no target: everything)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
targets=("$@")

packages=(qt6-base-dev qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-templates qml6-module-qtqml
  qt6-webengine-dev qml6-module-qtwebengine qtkeychain-qt6-dev
  qt6-httpserver-dev qt6-websockets-dev  # the tests' loopback servers (Qt's HttpServer needs WebSockets to configure)
  libgumbo-dev libqt6sql6-sqlite libsimdjson-dev zlib1g-dev libssl-dev pkg-config g++ xvfb xauth imagemagick libgl1-mesa-dri
  cmake ninja-build dbus gnome-keyring libsecret-tools curl python3 ca-certificates
  clang  # the fuzz targets (libFuzzer, sanitizers)
  clang-format  # the format check of the test suite
  dpkg-dev desktop-file-utils appstream)  # the package check

# npm fetches the fonts; a machine with Node.js of its own already has it.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$root/scripts/fetch-fonts.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "${#targets[@]}" -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi
