#!/bin/bash
# Runs qmllint over the QML module and fails on any warning that the known
# list does not hold, and on any listed one that no longer occurs. A known
# line is "<file relative to src>: <message> | <the source line, trimmed>",
# without line and column, so that it holds while the file changes around it.
# usage: qmllint_check.sh QMLLINT SRC_DIR BUILD_SRC_DIR QT_QML_DIR KNOWN_FILE QML_FILE...
set -u
qmllint=$1 src=$2 build=$3 imports=$4 known=$5
shift 5

args=(--bare -I "$build" -I "$imports")
for resource in "$build"/.rcc/*.qrc; do
  args+=(--resource "$resource")
done
files=()
for f in "$@"; do
  files+=("$src/$f")
done

out=$(cd "$src" && "$qmllint" "${args[@]}" "${files[@]}" 2>&1)
# Each warning is followed by the source line it points at.
warnings=$(printf '%s\n' "$out" | awk -v src="$src/" '
  pending != "" { line = $0; gsub(/^[ \t]+|[ \t]+$/, "", line); print pending " | " line; pending = "" ; next }
  /^Warning: / {
    w = substr($0, 10)
    if (index(w, src) == 1) w = substr(w, length(src) + 1)
    sub(/:[0-9]+:[0-9]+: /, ": ", w)
    pending = w
  }
  END { if (pending != "") print pending " | " }')
listed=$(grep -v '^#' "$known" | grep -v '^$')
unknown=$(printf '%s\n' "$warnings" | grep -v '^$' | grep -vxF -f <(printf '%s\n' "$listed"))

total=$(printf '%s\n' "$warnings" | grep -c -v '^$')
if [ -n "$unknown" ]; then
  echo "qmllint: warnings not listed in $known:"
  printf '%s\n' "$unknown"
  exit 1
fi
# A listed warning that no longer occurs is taken out of the list, so that it
# cannot hide a new one of the same text.
stale=$(printf '%s\n' "$listed" | grep -vxF -f <(printf '%s\n' "$warnings" | grep -v '^$'))
if [ -n "$stale" ]; then
  echo "qmllint: listed in $known but no longer reported (remove them):"
  printf '%s\n' "$stale"
  exit 1
fi
echo "qmllint: $total warning(s), all listed in $known"
