#!/usr/bin/env bash
# Fetches the Cairo and Font Awesome fonts from their npm packages, by exact version,
# checks the tarballs' SHA-256 and unpacks the font files and their licences.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$root/third_party/fonts"
[ -f "$dest/.complete" ] && exit 0

work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fetch() { # package@version sha256
  local pkg="$1" sum="$2" file
  file="$(cd "$work" && npm pack --silent "$pkg" 2>/dev/null | tail -n 1)"
  echo "$sum  $work/$file" | sha256sum --check --quiet || { echo "checksum mismatch for $pkg" >&2; exit 1; }
  mkdir -p "$work/${pkg%%@[0-9]*}" && tar xzf "$work/$file" -C "$work/${pkg%%@[0-9]*}"
}
fetch "@expo-google-fonts/cairo@0.4.2" afa72a963e1d35be3e892a45d0bec1eb37be0bc24b8c8fc2f4b9571841a6f3da
fetch "@fortawesome/fontawesome-free@6.7.2" 794284b4ac7f3e30825bbeea1a073f542c45dff83f8146625f600f1015c9d52b

mkdir -p "$dest"
cairo="$work/@expo-google-fonts/cairo/package"
for w in 400Regular 500Medium 600SemiBold 700Bold 800ExtraBold; do
  cp "$cairo/$w/Cairo_$w.ttf" "$dest/"
done
cp "$cairo/LICENSE_FONT" "$dest/Cairo-LICENSE.txt"
fa="$work/@fortawesome/fontawesome-free/package"
cp "$fa/webfonts/fa-solid-900.ttf" "$fa/webfonts/fa-regular-400.ttf" "$dest/"
cp "$fa/LICENSE.txt" "$dest/FontAwesome-LICENSE.txt"
touch "$dest/.complete"
echo "Fonts ready in $dest"
