#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The field station's package for arm64 boards, built and run here: cross-builds it
# (scripts/package arm64), checks the package, and runs under qemu-aarch64-static every
# program's --version, the logic tests built for arm64, and the field station itself against the
# native simulator on a pseudo-terminal: greeting answered, /api/band on 127.0.0.1 shows the
# busy channel, the day's file holds the readings, SIGTERM ends it with status 0.
#   tests/check-arm64.sh SOURCE_DIR NATIVE_BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
work=$(mktemp -d /tmp/wellix-arm64.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
has() { case "$1" in *"$2"*) return 0 ;; *) return 1 ;; esac; }
qemu() { qemu-aarch64-static "$@"; }
started=$SECONDS

"$src/scripts/package" arm64 >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log" >&2; fail "cross build"; }
built=$SECONDS
deb=$(ls "$src"/build-arm64/wellix_*_arm64.deb)
echo "cross build and package: $((built - started)) s ($deb)"

# The package: its architecture, version, and dependencies on the arm64 libraries.
info=$(dpkg-deb -f "$deb" Package Version Architecture Depends)
has "$info" "Architecture: arm64" || fail "architecture: $info"
has "$info" "Version: 1.1" || fail "version: $info"
has "$info" "libqt6core6" || fail "no Qt dependency from dpkg-shlibdeps: $info"
lintian --suppress-tags-from-file /dev/null --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
grep -E "^E:" "$work/lintian.log" && fail "lintian errors"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
for f in usr/bin/Wellix usr/bin/WellixView usr/bin/wellix-report usr/bin/wellix-sim \
         usr/libexec/wellix/wellix-headless usr/share/man/man1/Wellix.1.gz \
         usr/share/doc/wellix/copyright usr/lib/systemd/system/wellix.service; do
  [ -e "$root/$f" ] || fail "missing $f"
done
has "$(file "$root/usr/bin/Wellix")" "ARM aarch64" || fail "Wellix is not an arm64 program"

# Every program says its version under emulation.
for program in usr/bin/Wellix usr/bin/WellixView usr/bin/wellix-report usr/bin/wellix-sim \
               usr/libexec/wellix/wellix-headless; do
  out=$(QT_QPA_PLATFORM=offscreen qemu "$root/$program" --version)
  has "$out" " 1.1" || fail "$program --version: $out"
done

# The logic tests, built for arm64, run under emulation (ctest knows the emulator).
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
(cd "$src/build-arm64" && ctest --output-on-failure) >"$work/ctest.log" 2>&1 || { cat "$work/ctest.log" >&2; fail "logic tests on arm64"; }
grep -E "tests passed" "$work/ctest.log"
tested=$SECONDS

# The field station on its board, emulated, against the native simulator.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Wellix" "$work/records"
"$native/bin/wellix-sim" --busy 61=90 --noise 0 --duration 120 >"$work/sim.out" 2>&1 &
sim=$!; pids+=("$sim")
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$work/sim.out")
port=$((20000 + RANDOM % 20000))
qemu-aarch64-static "$root/usr/bin/Wellix" --headless --device "$pty" --web "127.0.0.1:$port" \
  --record "$work/records" >"$work/station.out" 2>"$work/station.err" &
station=$!; pids+=("$station")
band=
for _ in $(seq 120); do
  band=$(curl -s --max-time 2 "http://127.0.0.1:$port/api/band" || true)
  has "$band" '{"busy":true,"channel":61,"level":85,' && break
  sleep 0.5
done
has "$band" '{"busy":true,"channel":61,"level":85,' || { cat "$work/station.out" "$work/station.err" >&2; fail "/api/band: $band"; }
grep -q "reply received" "$work/sim.out" || fail "the greeting was not answered"
kill -TERM "$station"
status=0
wait "$station" || status=$?
pids=("$sim")
[ "$status" -eq 0 ] || { cat "$work/station.err" >&2; fail "SIGTERM ended with status $status"; }
day=$work/records/$(date +%F).dat
grep -q "    61     85" "$day" || fail "the day's file lacks the readings: $(head -c 400 "$day")"
echo "arm64: programs, logic tests and field station under emulation: $((SECONDS - built)) s" \
     "(tests $((tested - built)) s, station $((SECONDS - tested)) s)"
echo "arm64 package checked: $deb"
