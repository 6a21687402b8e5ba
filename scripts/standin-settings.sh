# Sourced by the scripts and tests that start the stand-in service: exports
# the settings it prints, lines NAME='value', read as data and never run.
# Usage: . scripts/standin-settings.sh && export_standin_settings FILE
export_standin_settings() {
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    value="${line#*=}"
    value="${value#\'}"
    value="${value%\'}"
    export "${line%%=*}=$value"
  done <<EOF_SETTINGS
$(grep "^RUVO_[A-Z0-9_]*='[^']*'\$" "$1")
EOF_SETTINGS
}
