#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each program's man page describes exactly the options its --help offers: every long option of
# --help has an entry of its own in the page's OPTIONS, and the page describes none the program
# does not take. Also that each page formats without a warning of groff's.
#   tests/check-manpages.sh BIN_DIR HOTSPOT_SCRIPT
set -euo pipefail

bin="${1:?the folder of the built programs}"
hotspot="${2:?the built wellix-hotspot}"
pages="$(dirname "$0")/../packaging/man"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Long options at the start of a --help line ("  -h, --help", "  --web <PORT>",
# "  --board-journal, --tafel <FILE>").
help_options() {
  "$@" --help 2> /dev/null | grep -E '^ {2,}(-[A-Za-z], )?--' |
    sed -E 's/ {2,}[^-].*$//; s/<[^>]*>//g' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u
}

# Long options named by the entries (.TP and the line after it) of the page's OPTIONS.
page_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | awk 'tag {print; tag = 0} /^\.TP/ {tag = 1}' |
    sed -E 's/\\-/-/g; s/\\f[BIRP]//g' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u
}

check() {
  local page="$1"
  shift
  local offered described
  offered="$(help_options "$@")"
  described="$(page_options "$pages/$page.1.in")"
  [ -n "$offered" ] || fail "$page: --help lists no option"
  local missing extra
  missing="$(comm -23 <(echo "$offered") <(echo "$described"))"
  extra="$(comm -13 <(echo "$offered") <(echo "$described"))"
  [ -z "$missing" ] || fail "$page: not described in its man page: $(echo "$missing" | tr '\n' ' ')"
  [ -z "$extra" ] || fail "$page: described but not taken: $(echo "$extra" | tr '\n' ' ')"
  local warnings
  warnings="$(groff -man -ww -z -Tutf8 "$pages/$page.1.in" 2>&1 || true)"
  [ -z "$warnings" ] || fail "$page: $warnings"
}

# A window a page names as "the dialog \(lqNAME\(rq" (or window) is one the programs show: its
# title is set in their sources exactly so.
sources="$(dirname "$0")/.."
titles="$(grep -rhoE 'setWindowTitle\(QStringLiteral\("[^"]+"' "$sources/apps" "$sources/widgets" |
  sed -E 's/^setWindowTitle\(QStringLiteral\("//; s/"$//; s/^ +//; s/ +$//' | sort -u)"
for page in "$pages"/*.1.in; do
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    grep -qxF -- "$name" <<< "$titles" ||
      fail "$(basename "$page"): names a window \"$name\" that no program shows"
  done < <(grep -oE '(dialog|window) \\\(lq[^\\]*(\\\(:[aouAOU][^\\]*)*\\\(rq' "$page" |
    sed -E 's/^(dialog|window) \\\(lq//; s/\\\(rq$//; s/\\\(:a/ä/g; s/\\\(:o/ö/g; s/\\\(:u/ü/g;
      s/\\\(:A/Ä/g; s/\\\(:O/Ö/g; s/\\\(:U/Ü/g')
done

export QT_QPA_PLATFORM=offscreen
for program in Wellix WellixView wellix-report wellix-sim; do
  check "$program" "$bin/$program"
done
check wellix-hotspot "$hotspot"
[ "$failed" = 0 ] || exit 1
echo "man pages: every program's options described, none more"
