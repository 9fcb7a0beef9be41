#!/usr/bin/env bash
# The checker must refuse an upward include, a sideways include between two subsystems and
# a set-up tool that reaches into the program's windows, and accept the same tree without them.
set -euo pipefail
checker="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,data,sales,stock,setup,app}
printf '#include "core/Money.h"\n#include <QString>\n' > "$tree/data/ok.cpp"
printf '#include "data/dm/uDM.h"\n#include "core/Db.h"\n' > "$tree/sales/ok.cpp"
printf '#include "sales/SalesWindows.h"\n' > "$tree/app/ok.cpp"
"$checker" "$tree" >/dev/null

expect_refused() {
  local file="$1" include="$2"
  printf '#include "%s"\n' "$include" > "$tree/$file"
  if out=$("$checker" "$tree" 2>&1); then
    echo "not refused: $file including $include" >&2
    exit 1
  fi
  grep -q "$file:1:" <<<"$out" || { echo "refusal does not name $file: $out" >&2; exit 1; }
  rm "$tree/$file"
}
expect_refused core/up.cpp "menu/uMenu.h"
expect_refused core/up.h "app/script/ScriptRunner.h"
expect_refused data/up.cpp "sales/SaleSave.h"
expect_refused stock/side.cpp "sales/SellsGrid.h"
expect_refused setup/up.cpp "reports/rep/Reports.h"
"$checker" "$tree" >/dev/null
echo "checker refuses every upward include"
