#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that everything a desktop needs is there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in Wellix WellixView wellix-sim wellix-report; do
  test -x "$prefix/bin/$program" || { echo "missing bin/$program"; exit 1; }
done
for app in wellix wellixview; do
  desktop="$prefix/share/applications/$app.desktop"
  test -f "$desktop" || { echo "missing $desktop"; exit 1; }
  grep -q "^Icon=$app$" "$desktop" || { echo "$desktop names another icon"; exit 1; }
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  test -x "$prefix/bin/$exec_name" || { echo "$desktop starts a missing program"; exit 1; }
  for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    test -s "$icon" || { echo "missing $icon"; exit 1; }
    head -c 8 "$icon" | grep -q PNG || { echo "$icon is no PNG"; exit 1; }
  done
done
# Wellix --headless becomes the station's own program, which loads no window library; a
# termination signal ends it as a success.
test -x "$prefix/libexec/wellix/wellix-headless" || { echo "missing libexec/wellix/wellix-headless"; exit 1; }
station_home=$(mktemp -d)
env -u DISPLAY XDG_CONFIG_HOME="$station_home" XDG_RUNTIME_DIR="$station_home" \
  "$prefix/bin/Wellix" --headless --device "$station_home/no-such-device" 2>"$station_home/err" &
station=$!
for _ in $(seq 100); do grep -q "nicht nutzbar" "$station_home/err" && break; sleep 0.1; done
grep -q "nicht nutzbar" "$station_home/err" || { echo "Wellix --headless said nothing about the device"; exit 1; }
station_exe=$(readlink "/proc/$station/exe")
kill -TERM "$station"
status=0; wait "$station" || status=$?
rm -rf "$station_home"
[ "$station_exe" = "$prefix/libexec/wellix/wellix-headless" ] || { echo "Wellix --headless runs as $station_exe"; exit 1; }
[ "$status" -eq 0 ] || { echo "Wellix --headless ended with $status on SIGTERM"; exit 1; }

# A user outside dialout is told how to join it (checked as nobody, where this runs as root).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  hint_home=$(mktemp -d)
  chmod 755 "$prefix"
  chmod 755 "$hint_home"
  install -m 600 /dev/null "$hint_home/ttyUSB0"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -u DISPLAY HOME="$hint_home" \
    XDG_CONFIG_HOME="$hint_home" XDG_RUNTIME_DIR="$hint_home" \
    "$prefix/bin/Wellix" --headless --device "$hint_home/ttyUSB0" 2>"$hint_home/err" &
  hinted=$!
  for _ in $(seq 100); do grep -q "dialout" "$hint_home/err" 2>/dev/null && break; sleep 0.1; done
  kill -TERM "$hinted"; wait "$hinted" || true
  grep -q "sudo adduser \$USER dialout" "$hint_home/err" || { cat "$hint_home/err"; echo "no dialout hint"; exit 1; }
  rm -rf "$hint_home"
fi

unit="$prefix/lib/systemd/system/wellix.service"
test -f "$unit" || { echo "missing $unit"; exit 1; }
grep -q "^u wellix " "$prefix/lib/sysusers.d/wellix.conf" || { echo "no wellix user in sysusers.d"; exit 1; }
grep -q "^m wellix dialout$" "$prefix/lib/sysusers.d/wellix.conf" || { echo "wellix not in dialout"; exit 1; }
# The unit names the installed program; checked here against the temporary tree. Its man page
# comes with the package, so the man check is left to the package's own test.
checked=$(mktemp -d)
trap 'rm -rf "$prefix" "$checked"' EXIT
sed "s#^ExecStart=[^ ]*/Wellix #ExecStart=$prefix/bin/Wellix #" "$unit" >"$checked/wellix.service"
systemd-analyze verify --man=no "$checked/wellix.service"
systemd-analyze security --offline=true --threshold=20 "$checked/wellix.service" | tail -n 1
echo "install tree complete under a temporary prefix"
