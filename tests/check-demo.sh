#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo keeps to its own folder: run twice on one day from a home nobody used, each run's
# pilots claim their channels afresh (in that run's own journal), and nothing at all is written
# into the home (no settings, no journal, no recordings of the user's Wellix).
#   tests/check-demo.sh BIN_DIR
set -euo pipefail

bin="${1:?the folder of the built programs}"
root="$(cd "$(dirname "$0")/.." && pwd)"
home="$(mktemp -d /tmp/wellix-demo-home.XXXXXX)"
folders=()
cleanup() { rm -rf "$home" "${folders[@]}"; }
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# A port on 127.0.0.1 that nobody listens on now (a connection to it is refused).
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
      echo "$port"
      return
    fi
  done
  return 1
}

today="$(date +%F)"
for run in 1 2; do
  out="$(env -i PATH="$PATH" HOME="$home" WELLIX_BIN_DIR="$bin" DEMO_SECONDS=10 \
    DEMO_WEB_PORT="$(free_port)" "$root/scripts/demo" 2>&1)" || {
    fail "run $run: the demo failed: $out"
    continue
  }
  folder="$(sed -n 's/^Demo folder: \([^ ]*\) .*/\1/p' <<< "$out")"
  if [ -z "$folder" ] || [ ! -d "$folder" ]; then
    fail "run $run: no demo folder said: $out"
    continue
  fi
  folders+=("$folder")
  journal="$folder/data/Wellix/$today.tafel.csv"
  for pilot in Peter Anna; do
    grep -q ";angemeldet;35;[0-9]*;$pilot;" "$journal" 2> /dev/null ||
      fail "run $run: $pilot's claim is not in its own journal $journal: $(cat "$journal" 2> /dev/null)"
  done
  # Its journal begins with this run: nothing of the run before is restored.
  claims="$(grep -c ";angemeldet;" "$journal" 2> /dev/null || true)"
  [ "$claims" = 2 ] || fail "run $run: $claims claims in $journal, not the run's own two"
done
written="$(find "$home" -mindepth 1 | head -n 5)"
[ -z "$written" ] || fail "the demo wrote into the home: $written"
[ "$failed" = 0 ] || exit 1
echo "demo: two runs, each in its own folder with its own claims, nothing in the home"
