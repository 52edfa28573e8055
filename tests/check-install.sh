#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that everything a desktop needs is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in Wellix WellixView wellix-sim; do
  test -x "$prefix/bin/$program" || { echo "missing bin/$program"; exit 1; }
done
for app in wellix wellixview; do
  desktop="$prefix/share/applications/$app.desktop"
  test -f "$desktop" || { echo "missing $desktop"; exit 1; }
  grep -q "^Icon=$app$" "$desktop" || { echo "$desktop names another icon"; exit 1; }
  exec_name=$(sed -n 's/^Exec=//p' "$desktop")
  test -x "$prefix/bin/$exec_name" || { echo "$desktop starts a missing program"; exit 1; }
  for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    test -s "$icon" || { echo "missing $icon"; exit 1; }
    head -c 8 "$icon" | grep -q PNG || { echo "$icon is no PNG"; exit 1; }
  done
done
echo "install tree complete under a temporary prefix"
