#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it as a club would meet it: its files and control
# fields, lintian, the AppStream metadata, every program started from the unpacked tree, and a
# recording opened from the file manager's side (gio open) under this X display.
set -euo pipefail
build=$1
work=$(mktemp -d)
viewer=
cleanup() {
  if [ -n "$viewer" ]; then kill "$viewer" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Matches a command's whole output. A `cmd | grep -q` pipeline under pipefail fails at random
# when grep stops reading early and the command is killed by SIGPIPE.
has() { grep -q -- "$2" <<<"$1"; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/wellix_*.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

# Files.
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for f in ./usr/bin/Wellix ./usr/bin/WellixView ./usr/bin/wellix-sim ./usr/bin/wellix-report \
         ./usr/libexec/wellix/wellix-headless \
         ./usr/share/applications/wellix.desktop ./usr/share/applications/wellixview.desktop \
         ./usr/share/icons/hicolor/256x256/apps/wellix.png ./usr/share/icons/hicolor/48x48/apps/wellixview.png \
         ./usr/share/metainfo/org.example.wellix.Wellix.metainfo.xml \
         ./usr/share/metainfo/org.example.wellix.WellixView.metainfo.xml \
         ./usr/share/man/man1/Wellix.1.gz ./usr/share/man/man1/WellixView.1.gz \
         ./usr/share/man/man1/wellix-sim.1.gz ./usr/share/man/man1/wellix-report.1.gz \
         ./usr/share/mime/packages/wellix-protocol.xml \
         ./usr/lib/systemd/system/wellix.service ./usr/lib/sysusers.d/wellix.conf \
         ./usr/share/doc/wellix/copyright ./usr/share/doc/wellix/changelog.gz \
         ./usr/share/doc/wellix/handbuch.pdf ./usr/share/doc/wellix/handbuch/index.html \
         ./usr/share/doc/wellix/handbuch/handbuch.css; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wellix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), project $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
for dep in libqt6widgets6 libqt6serialport6 libqt6httpserver6 libmosquitto1 fonts-liberation \
           libespeak-ng1 libpulse0; do
  has "$(field Depends)" "$dep" || fail "Depends lacks $dep: $(field Depends)"
done
# The broker is the club's choice (on one station or anywhere): the client library only.
if printf '%s\n' "$(field Depends)" | tr ',' '\n' | grep -qE '^ *mosquitto( |$)'; then
  fail "Depends names the broker: $(field Depends)"
fi
has "$(field Maintainer)" "<wellix@example.org>" || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Section)" ] || fail "no Section"
has "$(field Description)" "adduser \$USER dialout" || fail "the description does not name dialout"
has "$(field Description)" "Kanalmonitor" || fail "no German description"

# Lintian: no errors.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
echo "lintian: $(grep -c '^W:' "$work/lintian.log" || true) warnings, no errors"

# Unpacked: metadata, service unit, and each program's version.
root=$work/root
dpkg -x "$deb" "$root"
for m in "$root"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$m" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstream: $m"; }
done
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop entries"
grep -q "^ExecStart=/usr/bin/Wellix --headless" "$root/usr/lib/systemd/system/wellix.service" || fail "the unit does not start /usr/bin/Wellix"
sed "s#^ExecStart=/usr/bin/Wellix#ExecStart=$root/usr/bin/Wellix#" "$root/usr/lib/systemd/system/wellix.service" >"$work/wellix.service"
systemd-analyze verify --man=no "$work/wellix.service"
for program in Wellix WellixView wellix-sim wellix-report; do
  out=$("$root/usr/bin/$program" --version)
  [ "$out" = "$program $version" ] || fail "$program --version said: $out"
done
has "$(zcat "$root/usr/share/man/man1/Wellix.1.gz")" "headless" || fail "the man page of Wellix lacks --headless"

# A recording opened from the file manager: the type is told by the header, WellixView is the
# handler and starts with the file loaded; a .dat file of another program is not claimed.
export XDG_DATA_DIRS=$root/usr/share:/usr/share XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime PATH=$root/usr/bin:$PATH
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"
printf ' Datum    Kanal  Pegel\r\n10:00:00  [35MHz]\r\n10:00:10    61     60\r\n' >"$work/tag.dat"
printf 'x y z\n1 2 3\n' >"$work/other.dat"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
[ "$(type_of "$work/tag.dat")" = application/x-wellix-protocol ] || fail "tag.dat is $(type_of "$work/tag.dat")"
[ "$(type_of "$work/other.dat")" != application/x-wellix-protocol ] || fail "another program's .dat file was claimed"
handlers=$(gio mime application/x-wellix-protocol)
has "$handlers" "wellixview.desktop" || fail "WellixView does not handle protocol files: $handlers"
gio open "$work/tag.dat"
for _ in $(seq 200); do
  window=$(xdotool search --name "Datei: $work/tag.dat" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no WellixView window with tag.dat loaded"
viewer=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$viewer/exe")" = "$root/usr/bin/WellixView" ] || fail "the window is not the packaged WellixView"
echo "package $(basename "$deb") checked"
