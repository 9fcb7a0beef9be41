#!/usr/bin/env bash
# Takes the README's pictures from the real program: a fresh SQLite demo shop made by wickset in a
# temporary folder, then tallywick worked by scripts/screenshots.tws under the scripted user on
# offscreen screens of 800×600, 1920×1080 at 150 % and 3840×2160 at 200 % (into the folders 1.5x/
# and 2x/), with previews shown as real preview windows; then the till alone, maximised on a 1024×768
# screen (scripts/screenshots-till.tws).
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
# One run for each screen: 800×600 at 100 % (the smallest the program is made for), 1920×1080 at
# 150 % and a 3840×2160 screen at 200 % (1280×720 and 1920×1080 logical pixels). Each run gets a
# fresh copy of the demo shop, so every set of pictures shows the same data.
screens=(
  "1 800 600 ."
  "1.5 1920 1080 1.5x"
  "2 3840 2160 2x"
)
export TALLYWICK_WINDOWS_INI=   # the windows' own sizes, not the ones this user last left them at
export LC_ALL=C.UTF-8
for screen in "${screens[@]}"; do
  read -r scale width height folder <<<"$screen"
  mkdir -p "$out/$folder"
  run="$work/run-$folder"
  mkdir -p "$run"
  cp "$work/pos.db" "$run/pos.db"
  sed "s|^Path=.*|Path=$run/pos.db|" "$work/SysSet.ini" > "$run/SysSet.ini"
  cat > "$run/screen.json" <<JSON
{ "screens": [ { "name": "shop", "x": 0, "y": 0, "width": $width, "height": $height, "logicalDpiX": 96, "logicalDpiY": 96 } ] }
JSON
  status=0
  # The pictures are written relative to the current folder: the script runs in the output folder.
  (cd "$out/$folder" &&
   QT_QPA_PLATFORM="offscreen:configfile=$run/screen.json" QT_SCALE_FACTOR="$scale" \
     "$root/build/tallywick" --ini "$run/SysSet.ini" --script "$root/scripts/screenshots.tws" --show-previews \
       --print-dir "$run/prints" --transcript "$run/transcript.txt" 2> "$run/stderr.txt") || status=$?
  if [ "$status" != 0 ]; then
    grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' "$run/stderr.txt" >&2 || true
    cat "$run/transcript.txt" >&2
    echo "screenshots.sh: the script failed at scale $scale (status $status)" >&2
    exit "$status"
  fi
  for picture in login main till payment start wholesale receive query preview chart variables; do
    [ -s "$out/$folder/$picture.png" ] || { echo "screenshots.sh: $folder/$picture.png was not written" >&2; exit 1; }
  done
done
# The till as a shop works it all day: maximised on a 1024×768 screen.
cat > "$work/screen-1024.json" <<'JSON'
{ "screens": [ { "name": "shop", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpiX": 96, "logicalDpiY": 96 } ] }
JSON
status=0
(cd "$out" &&
 QT_QPA_PLATFORM="offscreen:configfile=$work/screen-1024.json" \
   "$root/build/tallywick" --ini "$work/SysSet.ini" --script "$root/scripts/screenshots-till.tws" \
   --print-dir "$work/print-till" --transcript "$work/transcript-till.txt" 2> "$work/stderr-till.txt") || status=$?
if [ "$status" != 0 ]; then
  grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR' "$work/stderr-till.txt" >&2 || true
  cat "$work/transcript-till.txt" >&2
  echo "screenshots.sh: the till script failed (status $status)" >&2
  exit "$status"
fi
for picture in till-paid-1024x768 till-1024x768; do
  [ -s "$out/$picture.png" ] || { echo "screenshots.sh: $picture.png was not written" >&2; exit 1; }
done
echo "screenshots in $out"
