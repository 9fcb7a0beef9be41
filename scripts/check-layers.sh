#!/usr/bin/env bash
# Fails when a source file includes one of our headers from a layer it may not use.
# Layers from the bottom: core, data, reports, menu, then the subsystems (sales, stock,
# accounts, masterdata), which may not include each other; setup stands on core and data
# alone; app/ sits above everything. Usage: check-layers.sh [SOURCE_ROOT]
set -euo pipefail
source "$(dirname "$0")/source-checks.sh"
root="${1:-$(dirname "$0")/..}"
cd "$root"

declare -A allowed=(
  [core]="core"
  [data]="core data"
  [reports]="core data reports"
  [menu]="core data reports menu"
  [sales]="core data reports menu sales"
  [stock]="core data reports menu stock"
  [accounts]="core data reports menu accounts"
  [masterdata]="core data reports menu masterdata"
  [setup]="core data setup"
  [app]="core data reports menu sales stock accounts masterdata setup app"
)

bad=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r hit; do
    split_hit "$hit"
    target=$(sed -E 's/^[^"]*"([^"/]+)\/.*$/\1/' <<<"$text")
    # Only paths that start with one of our layer folders are ours.
    [ -n "${allowed[$target]+x}" ] || continue
    if ! grep -qw -- "$target" <<<"${allowed[$layer]}"; then
      echo "$file:$line: $layer may not include $target ($text)" >&2
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$layer" \
             --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' || true)
done
if [ "$bad" -ne 0 ]; then
  echo "layer check failed: an include points up or sideways" >&2
  exit 1
fi
echo "layer check passed"
