#!/usr/bin/env bash
# Renders the application icon's PNG sizes for the hicolor theme from its SVG
# (packaging/linux/icons/app.stowmere.Stowmere.svg), into packaging/linux/icons/hicolor/. Run it
# after changing the SVG and commit the PNGs with it: the build installs them as they are, so it
# needs no SVG renderer. Uses rsvg-convert (Debian's librsvg2-bin; installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v rsvg-convert >/dev/null; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends librsvg2-bin >/dev/null
fi

icons=packaging/linux/icons
svg="$icons/app.stowmere.Stowmere.svg"
# The sizes desktops look for: menus and panels (16–48), launchers and software centres (64–512).
for size in 16 22 24 32 48 64 128 256 512; do
  folder="$icons/hicolor/${size}x${size}/apps"
  mkdir -p "$folder"
  rsvg-convert --width "$size" --height "$size" "$svg" --output "$folder/app.stowmere.Stowmere.png"
done
echo "rendered $(ls -d "$icons"/hicolor/*/ | wc -l) sizes into $icons/hicolor"
