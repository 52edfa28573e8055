#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The field's Wi-Fi: what wellix-hotspot would do, as text (no Wi-Fi needed), what it writes
# with NetworkManager's command stood in for, its refusals in its own words, and its dnsmasq
# drop-in answering every name with the station's address, run by a real dnsmasq on a loopback
# address and an unprivileged port (all traffic on 127.0.0.0/8).
#   tests/check-hotspot.sh [BUILT_SCRIPT VERSION]
set -euo pipefail

hotspot="${1:-$(dirname "$0")/../packaging/wellix-hotspot}"
version="${2:-@PROJECT_VERSION@}"
work="$(mktemp -d)"
dns_pid=""
cleanup() {
  if [ -n "$dns_pid" ]; then kill "$dns_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export WELLIX_HOTSPOT_STATE="$work/state"
export WELLIX_STATION_INI="$work/etc/Wellix/Wellix.ini"

# On, with WPA2: the password from a file, never shown.
printf 'geheimes-passwort\n' > "$work/password"
chmod 600 "$work/password"
on="$("$hotspot" --dry-run --name Vereinsplatz --password-file "$work/password" --channel 11 \
  --interface wlan1)"
expected="$(cat <<TEXT
nmcli -t -f NAME connection show --active > $work/state/hotspot-previous
# /etc/NetworkManager/dnsmasq-shared.d/wellix.conf
# Written by wellix-hotspot: every name is the station.
address=/#/10.42.0.1
# /etc/NetworkManager/system-connections/Wellix-Platz.nmconnection
[connection]
id=Wellix-Platz
type=wifi
interface-name=wlan1
autoconnect=true

[wifi]
mode=ap
ssid=Vereinsplatz
band=bg
channel=11

[ipv4]
method=shared
address1=10.42.0.1/24

[ipv6]
method=disabled

[wifi-security]
key-mgmt=wpa-psk
proto=rsn
pairwise=ccmp
group=ccmp
psk=********
# $work/etc/Wellix/Wellix.ini: [Web] WifiName=Vereinsplatz PageUrl=http://10.42.0.1:8035/
nmcli connection reload
nmcli connection up Wellix-Platz
TEXT
)"
[ "$on" = "$expected" ] || fail "on: $(diff <(echo "$expected") <(echo "$on"))"
grep -q geheimes <<< "$on" && fail "the password was shown"

# Open, by default: no security section.
open="$("$hotspot" --dry-run)"
grep -q '^ssid=Wellix-Platz$' <<< "$open" || fail "default name"
grep -q 'wifi-security' <<< "$open" && fail "open network with security"

# Off: the previous connections back.
off="$("$hotspot" --off --dry-run)"
expected_off="nmcli connection down Wellix-Platz
rm -f /etc/NetworkManager/system-connections/Wellix-Platz.nmconnection /etc/NetworkManager/dnsmasq-shared.d/wellix.conf
nmcli connection reload
nmcli connection up <each of $work/state/hotspot-previous>"
[ "$off" = "$expected_off" ] || fail "off: $(diff <(echo "$expected_off") <(echo "$off"))"

# For real, NetworkManager's command stood in for: the access point comes back by itself after
# a restart, its file is the root's alone, and the station's settings name the Wi-Fi and the
# page's address on the port the station listens on, every other line kept.
mkdir -p "$work/etc/Wellix" "$work/bin"
printf '[Init]\nMax=150\n\n[Web]\nListen=9000\nPageUrl=http://alt/\n\n[Board]\nCode=x\n' \
  > "$WELLIX_STATION_INI"
printf '#!/bin/sh\necho "$*" >> %s/nmcli.log\n' "$work" > "$work/bin/nmcli"
chmod +x "$work/bin/nmcli"
WELLIX_NM_DIR="$work/nm" WELLIX_NMCLI="$work/bin/nmcli" \
  "$hotspot" --name Vereinsplatz --password-file "$work/password" > /dev/null
keyfile="$work/nm/system-connections/Wellix-Platz.nmconnection"
grep -qx 'autoconnect=true' "$keyfile" || fail "the access point does not come back by itself"
grep -qx 'psk=geheimes-passwort' "$keyfile" || fail "the password is not in its file"
[ "$(stat -c %a "$keyfile")" = 600 ] || fail "the access point's file is $(stat -c %a "$keyfile")"
expected_ini="[Init]
Max=150

[Web]
Listen=9000
PageUrl=http://10.42.0.1:9000/
WifiName=Vereinsplatz

[Board]
Code=x"
[ "$(cat "$WELLIX_STATION_INI")" = "$expected_ini" ] ||
  fail "settings: $(diff <(echo "$expected_ini") "$WELLIX_STATION_INI")"
grep -qx 'connection up Wellix-Platz' "$work/nmcli.log" || fail "not brought up: $(cat "$work/nmcli.log")"
# Blanks and backslashes as the keyfile escapes them (NetworkManager reads them back as typed).
printf ' mit Leer\\zeichen \n' > "$work/spaced"
chmod 600 "$work/spaced"
WELLIX_NM_DIR="$work/nm" WELLIX_NMCLI="$work/bin/nmcli" \
  "$hotspot" --password-file "$work/spaced" > /dev/null
grep -qxF 'psk=\smit\sLeer\\zeichen\s' "$keyfile" || fail "escaped: $(grep psk "$keyfile")"
# Run again, nothing doubles.
WELLIX_NM_DIR="$work/nm" WELLIX_NMCLI="$work/bin/nmcli" "$hotspot" --name Vereinsplatz > /dev/null
[ "$(grep -c '^WifiName=' "$WELLIX_STATION_INI")" = 1 ] || fail "WifiName twice"

# Its own words: German, the script's own, status 2.
said() {
  local expected="$1"
  shift
  local out status=0
  out="$("$hotspot" --dry-run "$@" 2>&1)" || status=$?
  [ "$status" = 2 ] || fail "$*: status $status"
  [ "$out" = "$expected" ] || fail "$*: said '$out'"
}
said "wellix-hotspot: Passwortdatei $work/none kann nicht gelesen werden" --password-file "$work/none"
printf 'geheimes-passwort\n' > "$work/open-to-all"
chmod 644 "$work/open-to-all"
said "wellix-hotspot: Passwortdatei $work/open-to-all ist für alle lesbar; erst: chmod 600 $work/open-to-all" \
  --password-file "$work/open-to-all"
printf 'Grüße-vom-Platz\n' > "$work/umlaut"
chmod 600 "$work/umlaut"
said "wellix-hotspot: Passwort: nur druckbare ASCII-Zeichen (keine Umlaute, keine Steuerzeichen)" \
  --password-file "$work/umlaut"
said "wellix-hotspot: Adresse: A.B.C.D, jede Zahl 0 bis 255" --address 999.999.999.999
said "wellix-hotspot: Schnittstelle: ein Name wie wlan0" --interface ..
said "wellix-hotspot: --name braucht einen Wert" --name
said "wellix-hotspot: --channel braucht einen Wert" --channel --dry-run
said "wellix-hotspot: unbekannte Angabe: --frobnicate (Hilfe: wellix-hotspot --help)" --frobnicate
[ "$("$hotspot" -v)" = "wellix-hotspot $version" ] || fail "-v: $("$hotspot" -v)"
"$hotspot" --help | grep -q '^Aufruf: sudo wellix-hotspot' || fail "--help is not German"

# Refusals: status 2, nothing done.
for bad in "--name a;b" "--channel 14" "--address 10.42.0" "--interface wlan0;reboot" "--frobnicate x"; do
  # shellcheck disable=SC2086
  if "$hotspot" --dry-run $bad > /dev/null 2>&1; then fail "accepted: $bad"; fi
done
printf 'kurz\n' > "$work/short"
if "$hotspot" --dry-run --password-file "$work/short" > /dev/null 2>&1; then
  fail "accepted a password of 4 characters"
fi

# The drop-in in a real dnsmasq: any name is the station (127.0.0.1 here).
"$hotspot" --dnsmasq --address 127.0.0.1 > "$work/wellix.conf"
dnsmasq --keep-in-foreground --conf-file="$work/wellix.conf" --listen-address=127.0.0.53 \
  --port=5353 --bind-interfaces --no-resolv --no-hosts --pid-file= --user="$(id -un)" \
  2> "$work/dnsmasq.log" &
dns_pid=$!
answer=""
for _ in $(seq 50); do
  answer="$(dig @127.0.0.53 -p 5353 +short +time=1 +tries=1 connectivitycheck.gstatic.com || true)"
  [ "$answer" = 127.0.0.1 ] && break
  kill -0 "$dns_pid" 2> /dev/null || fail "dnsmasq ended: $(cat "$work/dnsmasq.log")"
done
[ "$answer" = 127.0.0.1 ] || fail "connectivitycheck.gstatic.com answered '$answer'"
for name in captive.apple.com www.msftconnecttest.com detectportal.firefox.com wellix.platz; do
  answer="$(dig @127.0.0.53 -p 5353 +short +time=2 +tries=1 "$name")"
  [ "$answer" = 127.0.0.1 ] || fail "$name answered '$answer'"
done
echo "wellix-hotspot: dry runs, refusals and the dnsmasq drop-in pass"
