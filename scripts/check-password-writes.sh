#!/usr/bin/env bash
# Fails when program code writes an operator's password (BMAN.BNPASSWORD) anywhere but the one
# writer, TfrmBaseDataModule::StorePasswordHash in core/uBaseDataModule.cpp, which logs every
# password it stores in the same transaction. A new database's first operators (the set-up tool's
# base and demo rows) are written by the installation itself, before anyone is logged in.
#
# Every line naming the column (in any case, outside comments) must be one of:
# - a write statement (INSERT, UPDATE, SET, REPLACE, MERGE, UPSERT, ALTER, COPY on the line): only
#   in the writer's file, at most once, or in the installation's seed files;
# - a read: SELECT before the column or FROM after it on the same line;
# - the column's definition in a CREATE TABLE (the column and its type);
# - a master-table editor field of kind Password (the editor hands it to the writer);
# - the editor model itself (masterdata/EditorModel.cpp), which routes that kind to the writer.
# Anything else (a record's setValue, a bound name, a statement split so the column stands alone on
# its line) is refused: write the password through the writer, or keep a read on one line.
# Usage: check-password-writes.sh [SOURCE_ROOT]
set -euo pipefail
source "$(dirname "$0")/source-checks.sh"
root="${1:-$(dirname "$0")/..}"
cd "$root"

writer='core/uBaseDataModule.cpp'
seeds_re='^data/Schema(BaseData|Demo)\.cpp$'
router='masterdata/EditorModel.cpp'
present_layers "password write check"

write_re='\b(INSERT|UPDATE|SET|REPLACE|MERGE|UPSERT|ALTER|COPY)\b'
read_re='\bSELECT\b.*\bBNPASSWORD\b|\bBNPASSWORD\b.*\bFROM\b'
ddl_re='^[[:space:]]*BNPASSWORD[[:space:]]+(VARCHAR|CHAR|TEXT)\b'
editor_re='\bKind::Password\b'

bad=0
writes_in_writer=0
refuse() {
  echo "$1:$2: $3: ${4#"${4%%[![:space:]]*}"}" >&2
  bad=1
}
while IFS= read -r hit; do
  split_hit "$hit"
  # Comments may name the column.
  is_comment "$text" && continue
  if grep -qiP "$write_re" <<<"$text"; then
    if [ "$file" = "$writer" ]; then
      writes_in_writer=$((writes_in_writer + 1))
      [ "$writes_in_writer" -le 1 ] && continue
      refuse "$file" "$line" "a second statement writing the password beside StorePasswordHash" "$text"
    elif [[ "$file" =~ $seeds_re ]]; then
      continue
    else
      refuse "$file" "$line" "writes BNPASSWORD outside TfrmBaseDataModule::StorePasswordHash" "$text"
    fi
    continue
  fi
  grep -qiP "$read_re" <<<"$text" && continue
  grep -qiP "$ddl_re" <<<"$text" && continue
  grep -qP "$editor_re" <<<"$text" && continue
  [ "$file" = "$router" ] && continue
  refuse "$file" "$line" "names BNPASSWORD outside a one-line read (a write must go through TfrmBaseDataModule::StorePasswordHash)" "$text"
done < <(grep -rniP '\bBNPASSWORD\b' "${present[@]}" \
           --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' || true)
if [ "$bad" -ne 0 ]; then
  echo "password write check failed: every password write goes through TfrmBaseDataModule::StorePasswordHash" >&2
  exit 1
fi
echo "password write check passed"
