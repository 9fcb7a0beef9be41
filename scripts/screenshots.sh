#!/usr/bin/env bash
# Takes the README's pictures from the real program: a fresh SQLite demo shop made by wickset in a
# temporary folder, then tallywick worked by scripts/screenshots.tws under the scripted user on an
# 800×600 offscreen screen, with previews shown as real preview windows; then the till alone on a
# 1024×768 screen (scripts/screenshots-till.tws).
# Usage: bash scripts/screenshots.sh [FOLDER]   (the pictures go to FOLDER, by default docs/screenshots)
# Needs build/tallywick and build/wickset (cmake --build build --target tallywick wickset).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
for program in tallywick wickset; do
  if [ ! -x "$root/build/$program" ]; then
    echo "screenshots.sh: build/$program is missing; build it with: cmake --build build --target tallywick wickset" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tallywick-screenshots-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$root/build/wickset" --single "$work/pos.db" --demo >/dev/null
cat > "$work/SysSet.ini" <<INI
[DATABASE]
Engine=sqlite
Path=$work/pos.db
[STUDIO]
NAME=好又多商店
TEL=010-5550100
DL=北京路1号
INI
cat > "$work/screen.json" <<'JSON'
{ "screens": [ { "name": "shop", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpiX": 96, "logicalDpiY": 96 } ] }
JSON

# The pictures are written relative to the current folder: the script runs in the output folder.
cd "$out"
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"
export TALLYWICK_WINDOWS_INI=   # the windows' own sizes, not the ones this user last left them at
export LC_ALL=C.UTF-8
status=0
"$root/build/tallywick" --ini "$work/SysSet.ini" --script "$root/scripts/screenshots.tws" --show-previews \
  --transcript "$work/transcript.txt" 2> "$work/stderr.txt" || status=$?
if [ "$status" != 0 ]; then
  grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' "$work/stderr.txt" >&2 || true
  cat "$work/transcript.txt" >&2
  echo "screenshots.sh: the script failed (status $status)" >&2
  exit "$status"
fi
# The till as a shop works it all day: maximised on a 1024×768 screen.
cat > "$work/screen-1024.json" <<'JSON'
{ "screens": [ { "name": "shop", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpiX": 96, "logicalDpiY": 96 } ] }
JSON
status=0
QT_QPA_PLATFORM="offscreen:configfile=$work/screen-1024.json" \
  "$root/build/tallywick" --ini "$work/SysSet.ini" --script "$root/scripts/screenshots-till.tws" \
  --print-dir "$work/print" --transcript "$work/transcript-till.txt" 2> "$work/stderr-till.txt" || status=$?
if [ "$status" != 0 ]; then
  grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' "$work/stderr-till.txt" >&2 || true
  cat "$work/transcript-till.txt" >&2
  echo "screenshots.sh: the till script failed (status $status)" >&2
  exit "$status"
fi
for picture in login main till payment query preview till-paid-1024x768 till-1024x768; do
  [ -s "$out/$picture.png" ] || { echo "screenshots.sh: $picture.png was not written" >&2; exit 1; }
done
echo "screenshots in $out"
