#!/usr/bin/env bash
# scripts/run.sh on a copy of a tiny tree, with --dry-run: the first start checks the installation
# and builds; a second start with nothing changed does neither; an edited source builds again,
# an edited install script checks the installation again.
set -euo pipefail
src="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/core" "$tree/build"
cp "$src/scripts/run.sh" "$tree/scripts/"
echo 'echo installing' > "$tree/scripts/install-deps.sh"
echo 'int x;' > "$tree/core/a.cpp"
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
run() { out=$(HOME="$tree/home" XDG_DATA_HOME="$tree/data" bash "$tree/scripts/run.sh" --dry-run "$@"); }

run
grep -q 'would run: bash scripts/install-deps.sh' <<<"$out" || fail "first start does not check the installation"
grep -q 'would run: cmake --build' <<<"$out" || fail "first start with nothing built does not build"
grep -Eq 'would run: cmake --build build -j[0-9]+ --target tallywick wickset$' <<<"$out" \
  || fail "first start builds more than the two programs"

# The install step ran (its stamp written, as run.sh writes it) and the build is newer than every source.
sha256sum "$tree/scripts/install-deps.sh" | cut -d' ' -f1 > "$tree/build/.install-deps.stamp"
touch -d '-1 hour' "$tree/core/a.cpp" "$tree/scripts/run.sh" "$tree/scripts/install-deps.sh"
touch "$tree/build/tallywick" "$tree/build/wickset"
chmod +x "$tree/build/tallywick" "$tree/build/wickset"
run
grep -q 'install-deps' <<<"$out" && fail "a second start checks the installation again"
grep -q 'cmake' <<<"$out" && fail "a second start with nothing changed builds"
grep -q 'would start: build/tallywick' <<<"$out" || fail "a second start does not start the program"

touch -d '+1 minute' "$tree/core/a.cpp"
run
grep -q 'would run: cmake --build' <<<"$out" || fail "an edited source does not build"
grep -q 'install-deps' <<<"$out" && fail "an edited source checks the installation again"

echo 'echo installing more' > "$tree/scripts/install-deps.sh"
run
grep -q 'would run: bash scripts/install-deps.sh' <<<"$out" || fail "a changed install script is not run"

run --demo
grep -q "would run: build/wickset --single $tree/data/tallywick/pos.db --demo" <<<"$out" || fail "--demo does not create the demo shop"
echo PASS
