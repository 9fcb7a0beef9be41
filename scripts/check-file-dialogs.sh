#!/usr/bin/env bash
# Fails when program code outside the file-dialog helper (core/FileDialogs.*) uses Qt's file
# dialog, its file-system model or icon provider, or looks a file's type up by its contents. Each
# of those opens the files it lists to look inside; closing any descriptor of the SQLite database
# (or its -wal and -shm files) drops every POSIX lock the process holds on it, and a committed
# sale can then be lost. The helper itself may look types up by name only (MatchExtension).
# Usage: check-file-dialogs.sh [SOURCE_ROOT]
set -euo pipefail
source "$(dirname "$0")/source-checks.sh"
root="${1:-$(dirname "$0")/..}"
cd "$root"

helper_re='^core/FileDialogs\.(h|cpp)$'
forbidden='\bQ(FileDialog|FileSystemModel|FileIconProvider|MimeDatabase)\b'
# Inside the helper: a type looked up from contents, or from a file without MatchExtension.
by_contents='mimeTypeFor(Data|FileNameAndData|Url)[[:space:]]*\(|mimeTypeForFile[[:space:]]*\([^;]*$|mimeTypeForFile[[:space:]]*\(([^;](?!MatchExtension))*;'

present_layers "file dialog check"

bad=0
while IFS= read -r hit; do
  split_hit "$hit"
  # Comments may name the classes.
  is_comment "$text" && continue
  if [[ "$file" =~ $helper_re ]]; then
    if grep -qP "$by_contents" <<<"$text"; then
      echo "$file:$line: the file-dialog helper looks a type up by contents: ${text#"${text%%[![:space:]]*}"}" >&2
      bad=1
    fi
    continue
  fi
  echo "$file:$line: only core/FileDialogs.h may show file dialogs or look at file types: ${text#"${text%%[![:space:]]*}"}" >&2
  bad=1
done < <(grep -rnP "$forbidden|mimeTypeFor" "${present[@]}" \
           --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.cc' || true)
if [ "$bad" -ne 0 ]; then
  echo "file dialog check failed: use fileDialogs:: from core/FileDialogs.h" >&2
  exit 1
fi
echo "file dialog check passed"
