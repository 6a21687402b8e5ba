#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RUVO_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600
