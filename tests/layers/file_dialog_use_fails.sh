#!/usr/bin/env bash
# The file-dialog check must refuse each way of opening the files a folder holds outside the
# helper, and a look-up by contents inside it, naming the file; and accept the same tree without them.
set -euo pipefail
checker="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,reports/stat,sales,setup}
cat > "$tree/core/FileDialogs.cpp" <<'CPP'
#include <QFileDialog>
#include <QMimeDatabase>
// A QFileDialog of Qt's own, types from names only.
QString typeOf(const QString &name) { return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment(); }
CPP
printf '#include "core/FileDialogs.h"\n// not QFileDialog::getSaveFileName: it looks into the files\nQString p = fileDialogs::getSaveFileName(w, c, s, f);\n' \
  > "$tree/reports/stat/ok.cpp"
"$checker" "$tree" >/dev/null

expect_refused() {
  local file="$1" code="$2"
  printf '%s\n' "$code" > "$tree/$file"
  if out=$("$checker" "$tree" 2>&1); then
    echo "not refused: $file with: $code" >&2
    exit 1
  fi
  grep -q "$file:1:" <<<"$out" || { echo "refusal does not name $file: $out" >&2; exit 1; }
  rm "$tree/$file"
}
expect_refused reports/stat/Chart.cpp 'QString p = QFileDialog::getSaveFileName(parent, caption, dir, filter);'
expect_refused sales/Pick.cpp '#include <QFileDialog>'
expect_refused setup/Browse.cpp 'auto *model = new QFileSystemModel(this);'
expect_refused sales/Icons.cpp 'QFileIconProvider provider;'
expect_refused reports/Type.cpp 'const auto t = QMimeDatabase().mimeTypeForFile(path);'
expect_refused core/Guess.cpp 'const auto t = db.mimeTypeForData(bytes);'
# Inside the helper only look-ups by name pass.
cp "$tree/core/FileDialogs.cpp" "$tree/saved.cpp"
echo 'QString t2 = QMimeDatabase().mimeTypeForFile(info).comment();' >> "$tree/core/FileDialogs.cpp"
if "$checker" "$tree" >/dev/null 2>&1; then
  echo "not refused: a look-up by contents inside the helper" >&2
  exit 1
fi
mv "$tree/saved.cpp" "$tree/core/FileDialogs.cpp"
"$checker" "$tree" >/dev/null
echo "checker refuses every file dialog outside the helper"
