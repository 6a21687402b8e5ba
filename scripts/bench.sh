#!/usr/bin/env bash
# Builds the benchmark programs and runs them all, each figure a ratio to a
# baseline measured in the same run; writes bench-results/: results.csv,
# results.md, samples.csv, distributions.svg, each program's log, and the
# sign-in screen's resident memory by mapping, client beside the bare window.
# Usage: scripts/bench.sh [--quick] [--network]
#   --quick: fewer rounds, 5 s idle periods; --network: the network benchmark alone.
# BUILD_DIR chooses the build folder (default build/); JOBS the build's -j (2).
# The network benchmark runs this tree beside BASELINE_REV (default: the last
# tree that opened a connection per request and kept covers in a cache of its
# own), built once in .cache/bench-baseline; BASELINE_REV=none skips it.
# NET_RTTS: the round trips in ms (default 20,100,300).
# Under X (DISPLAY set) or, when there is none, xvfb-run the windows draw with
# OpenGL; QT_QPA_PLATFORM=offscreen forces the software renderer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
out="$root/bench-results"
rounds=9; book_rounds=7; catalogue_runs=7; idle=30; megabytes=64; cycles=20; nav_cycles=50; net_runs=3
network_only=0
for arg in "$@"; do
  case "$arg" in
    --quick) rounds=7; book_rounds=7; catalogue_runs=7; idle=5; megabytes=16; cycles=10; nav_cycles=20; net_runs=1 ;;
    --network) network_only=1 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
baseline_rev="${BASELINE_REV:-c0cf042}"
net_rtts="${NET_RTTS:-20,100,300}"

if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/fetch-fonts.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target ruvo ruvo-standin bench_baseline bench_startup bench_book \
  bench_catalogue bench_records bench_answer_memory bench_network

mkdir -p "$out"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" QTWEBENGINE_DISABLE_SANDBOX=1 RUVO_SECRET_STORE=file
display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 1600x1000x24")
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi

run() { # name, command...: its output to bench-results/NAME.log, its figures to the screen
  local name="$1"; shift
  echo "== $name: $*"
  "$@" >"$out/$name.log" 2>"$out/$name.err" || echo "   ($name ended with status $?; see $out/$name.err)"
  grep -E '^[A-Za-z0-9,( -]{8,}.* (\(|goal)' "$out/$name.log" | grep -v '^CSV,\|^SAMPLE,' || true
}

b="$build/bench"

# The network benchmark: this tree, then the baseline's client on the same
# stand-in, shaper and roads (its bench program is this one, built there).
network() {
  run network "${display[@]}" "$b/bench_network" --standin "$build/standin/ruvo-standin" --rtt "$net_rtts" \
    --runs "$net_runs" --label "shared connections, HTTP cache"
  if [ "$baseline_rev" != none ]; then
    local src="$root/.cache/bench-baseline/src" bbuild="$root/.cache/bench-baseline/build"
    if [ ! -d "$src" ]; then
      git -C "$root" worktree add --detach "$src" "$baseline_rev" >/dev/null
    else
      git -C "$src" checkout -q --detach "$baseline_rev" && git -C "$src" checkout -q -- .
    fi
    mkdir -p "$src/third_party" && cp -r "$root/third_party/fonts" "$src/third_party/"
    cp "$root/bench/bench_network.cpp" "$root/bench/network.cmake" "$src/bench/"
    cp "$root/tests/support/network_shaper.h" "$root/tests/support/network_shaper.cpp" "$src/tests/support/"
    grep -q 'network.cmake' "$src/bench/CMakeLists.txt" || printf '\ninclude(network.cmake)\n' >>"$src/bench/CMakeLists.txt"
    [ -f "$bbuild/build.ninja" ] || cmake -S "$src" -B "$bbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$bbuild" -j"${JOBS:-2}" --target bench_network >/dev/null
    run network_before "${display[@]}" "$bbuild/bench/bench_network" --standin "$build/standin/ruvo-standin" \
      --rtt "$net_rtts" --runs "$net_runs" --label "before: Connection: close, own cover cache"
  fi
  python3 "$root/bench/network_table.py" "$out"/network*.log >"$out/network.md"
  echo; cat "$out/network.md"
}
if [ "$network_only" = 1 ]; then
  network
  exit 0
fi

run startup "${display[@]}" "$b/bench_startup" --rounds "$rounds" --idle-s "$idle"
run book "${display[@]}" "$b/bench_book" --rounds "$book_rounds" --cycles "$cycles"
run catalogue "${display[@]}" "$b/bench_catalogue" "$catalogue_runs" --cycles "$nav_cycles" --idle-s "$idle"
run records "$b/bench_records"
run answer_memory "$b/bench_answer_memory" "$megabytes"

# Where the sign-in screen's memory goes, client beside the bare window with WebEngine.
data="$(mktemp -d)"
"${display[@]}" sh -c "RUVO_DATA_DIR='$data' '$build/src/ruvo' >/dev/null 2>&1 & a=\$!
  '$b/bench_baseline' --webengine >/dev/null 2>&1 & c=\$!
  sleep 7; echo \"client \$a, bare window with WebEngine \$c\"; '$root/scripts/rss-breakdown.py' \$a \$c
  kill \$a \$c" >"$out/signin-rss-breakdown.txt" 2>&1 || true
rm -rf "$data"

network

echo
echo "== results (bench-results/results.md; rounds in samples.csv, plotted in distributions.svg)"
python3 "$root/bench/report.py" "$out" "$out"/startup.log "$out"/book.log "$out"/catalogue.log \
  "$out"/records.log "$out"/answer_memory.log
