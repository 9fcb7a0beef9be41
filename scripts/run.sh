#!/usr/bin/env bash
# Installs, builds and starts Tallywick. Settings live in the user's folders
# (~/.config/tallywick/SysSet.ini, the database in ~/.local/share/tallywick/pos.db); on the first
# start the program itself asks for the shop and creates the database.
#   --demo     create a new database filled with a small demo shop before starting
#   --dry-run  print the steps that would run, run none of them
# A second start with nothing changed neither checks the installation again (the stamp records the
# install script that last ran) nor builds (build/tallywick is newer than every source).
set -euo pipefail
cd "$(dirname "$0")/.."
demo=0
dry=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --dry-run) dry=1 ;;
    *) echo "run.sh: unknown option $arg (--demo, --dry-run)" >&2; exit 2 ;;
  esac
done
step() {
  if [ "$dry" = 1 ]; then echo "would run: $*"; else "$@"; fi
}

stamp=build/.install-deps.stamp
script_sum=$(sha256sum scripts/install-deps.sh | cut -d' ' -f1)
if [ "$(cat "$stamp" 2>/dev/null)" != "$script_sum" ]; then
  step bash scripts/install-deps.sh
  [ "$dry" = 1 ] || { mkdir -p build && echo "$script_sum" > "$stamp"; }
fi

newer=""
if [ -x build/tallywick ] && [ -x build/wickset ]; then
  # Only what the build reads: an edited document does not make every start run cmake.
  newer=$(find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.ui' -o -name '*.qrc' -o -name '*.sql' -o -name '*.cmake' \
       -o -name CMakeLists.txt \) -newer build/tallywick -print -quit)
else
  newer=build/tallywick
fi
if [ -n "$newer" ]; then
  step cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  # Only the two programs: the tests and benchmarks are scripts/test.sh's to build.
  step cmake --build build -j"$(nproc)" --target tallywick wickset
fi

if [ "$demo" = 1 ]; then
  db="${XDG_DATA_HOME:-$HOME/.local/share}/tallywick/pos.db"
  if [ ! -f "$db" ]; then
    step build/wickset --single "$db" --demo
  fi
fi
if [ "$dry" = 1 ]; then
  echo "would start: build/tallywick"
  exit 0
fi
exec build/tallywick
