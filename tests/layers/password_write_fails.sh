#!/usr/bin/env bash
# The password-write check must refuse each way of writing BMAN.BNPASSWORD outside the one writer,
# naming the file and line; and accept reads, the column's definition, the editor's password field,
# the writer's own statement and the installation's seed rows.
set -euo pipefail
checker="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{core,data,sales,stock,masterdata,setup}
cat > "$tree/core/uBaseDataModule.cpp" <<'CPP'
// The writer: BNPASSWORD is set here only.
QSqlQuery q = db.exec(QStringLiteral("SELECT BNNAME, BNPOST, BNPASSWORD FROM BMAN WHERE BNNO = ?"), {no});
db.execCount(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNNO = ?"), {hash, no});
CPP
cat > "$tree/data/SchemaTables.cpp" <<'CPP'
CREATE TABLE BMAN (
  BNNO VARCHAR(3) NOT NULL PRIMARY KEY,
  BNPASSWORD VARCHAR(128)
);
CPP
printf '%s\n' 'db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES (?, ?, ?, ?)"), v);' \
  > "$tree/data/SchemaBaseData.cpp"
printf '%s\n' 'QSqlQuery q = db.exec(QStringLiteral("SELECT BNPASSWORD FROM BMAN WHERE BNNO = ?"), {no});' \
  > "$tree/sales/Discounts.cpp"
printf '%s\n' '{QStringLiteral("BNPASSWORD"), QStringLiteral("密码"), QString(), EditorModel::Kind::Password, 10},' \
  > "$tree/masterdata/uInputOperator.cpp"
"$checker" "$tree" >/dev/null

expect_refused() {
  local file="$1" line="$2" code="$3"
  printf '%s\n' "$code" > "$tree/$file"
  if out=$("$checker" "$tree" 2>&1); then
    echo "not refused: $file with: $code" >&2
    exit 1
  fi
  grep -q "$file:$line:" <<<"$out" || { echo "refusal does not name $file:$line: $out" >&2; exit 1; }
  rm "$tree/$file"
}
expect_refused sales/Reset.cpp 1 'db.exec(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNNO = ?"), {h, no});'
expect_refused setup/Admin.cpp 1 'db.exec(QStringLiteral("update bman set bnname = ?, bnpassword = ? where bnno = ?"), v);'
expect_refused stock/Copy.cpp 2 "$(printf '%s\n%s' 'db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME,"' '" BNPASSWORD) VALUES (?, ?, ?)"), v);')"
expect_refused stock/Record.cpp 1 'rec.setValue(QStringLiteral("BNPASSWORD"), hash);'
expect_refused masterdata/uOther.cpp 1 '{QStringLiteral("BNPASSWORD"), QStringLiteral("密码"), QString(), EditorModel::Kind::Text, 10},'
expect_refused data/SchemaPeriod.cpp 1 'db.exec(QStringLiteral("UPDATE BMAN SET BNPASSWORD = NULL"));'
# A second write in the writer's own file passes by the listener as surely as one elsewhere.
cp "$tree/core/uBaseDataModule.cpp" "$tree/saved.cpp"
echo 'db.exec(QStringLiteral("UPDATE BMAN SET BNPASSWORD = ? WHERE BNPOST = ?"), v);' >> "$tree/core/uBaseDataModule.cpp"
if out=$("$checker" "$tree" 2>&1) || ! grep -q "core/uBaseDataModule.cpp:4:" <<<"$out"; then
  echo "not refused: a second password write in the writer's file" >&2
  exit 1
fi
mv "$tree/saved.cpp" "$tree/core/uBaseDataModule.cpp"
"$checker" "$tree" >/dev/null
echo "checker refuses every password write outside the writer"
