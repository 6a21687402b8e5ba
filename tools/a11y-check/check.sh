#!/bin/sh
# The sign-in and registration forms as a screen reader meets them, from outside:
# the real client under Xvfb with the AT-SPI bus, driven by key presses (xdotool),
# read over AT-SPI (python3-pyatspi). Prints the focused node, unnamed controls and
# any node that exposes the typed password. Needs: xvfb xdotool python3-pyatspi at-spi2-core.
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1400x900x24" "$(dirname "$0")/road.sh"
