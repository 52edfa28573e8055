#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a library folder includes a header of a folder it may not use, the layers of the
# README's picture, read from the #include lines: every include names its folder
# ("live/session.h").
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
  [common]="common"
  [protocol]="protocol common"
  [serial]="serial common"
  [live]="live protocol common"
  [board]="board common"
  [sdr]="sdr common"
  [speech]="speech common"
  [replay]="replay protocol common"
  [chart]="chart common"
  [report]="report board protocol common"
  [widgets]="widgets chart common"
  [web]="web live board protocol common"
  [site]="site web board common"
  [runtime]="runtime speech site live serial sdr web board report protocol common"
)
faults=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    while IFS= read -r header; do
      owner=${header%%/*}
      if [ "$owner" = "$header" ]; then
        echo "$file includes $header without its folder" >&2
        faults=$((faults + 1))
      elif [[ " ${allowed[$folder]} " != *" $owner "* ]]; then
        echo "$file includes $header, which $folder/ may not use" >&2
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^#include "\([^"]*\.h\)".*/\1/p' "$file")
  done
done
# A program's folder uses every library, and no other program's folder: no program is built
# from another one's code.
programs=0
for folder in apps/*/; do
  folder=${folder%/}
  programs=$((programs + 1))
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r header; do
      owner=${header%%/*}
      if [ "$owner" = apps ]; then
        owner=$(echo "$header" | cut -d/ -f1-2)
        if [ "$owner" != "$folder" ]; then
          echo "$file includes $header, another program's" >&2
          faults=$((faults + 1))
        fi
      elif [ "$owner" = "$header" ]; then
        echo "$file includes $header without its folder" >&2
        faults=$((faults + 1))
      elif [ -z "${allowed[$owner]:-}" ]; then
        echo "$file includes $header, which is no library folder" >&2
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^#include "\([^"]*\.h\)".*/\1/p' "$file")
  done
done
[ "$faults" -eq 0 ] || exit 1
echo "layers hold: ${#allowed[@]} library folders, each including only what it may use," \
  "and $programs programs, none using another's code"
