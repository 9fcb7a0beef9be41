#!/usr/bin/env bash
# Installs, builds, creates the embedded database on the first run and starts Tallywick on it.
# Give --demo to fill a new database with a small shop to try the program with.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ini=build/SysSet.ini
if [ ! -f "$ini" ]; then
  db="${XDG_DATA_HOME:-$HOME/.local/share}/tallywick/pos.db"
  mkdir -p "$(dirname "$db")"
  printf '[STUDIO]\nNAME=DEFAULT\nTEL=DEFAULT\nDL=DEFAULT\n\n[DATABASE]\nEngine=sqlite\nPath=%s\n' "$db" > "$ini"
fi
db=$(sed -n 's/^Path=//p' "$ini" | head -1)
if [ -n "$db" ] && [ ! -f "$db" ]; then
  demo=()
  if [ "${1:-}" = "--demo" ]; then
    demo=(--demo)
  elif [ -t 0 ]; then
    read -r -p "Fill the new database with a small demo shop? [y/N] " answer
    case "$answer" in [yY]*) demo=(--demo) ;; esac
  fi
  build/wickset --single "$db" "${demo[@]}"
fi
exec build/tallywick
