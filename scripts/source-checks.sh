# What the source checks (check-*.sh) share; sourced, not run.

# The program's source folders, from the bottom layer up.
source_layers=(core data reports menu sales stock accounts masterdata setup app)

# present_layers CHECK: the source folders under the current directory, into the array `present`;
# exits 2, naming CHECK, when there are none (a wrong SOURCE_ROOT must not pass as clean).
present_layers() {
  present=()
  local layer
  for layer in "${source_layers[@]}"; do
    [ -d "$layer" ] && present+=("$layer")
  done
  [ "${#present[@]}" -gt 0 ] || { echo "$1: no source folders under $PWD" >&2; exit 2; }
}

# split_hit HIT: one "file:line:text" of grep -n into the variables file, line and text.
split_hit() {
  file="${1%%:*}"
  local rest="${1#*:}"
  line="${rest%%:*}"
  text="${rest#*:}"
}

# is_comment TEXT: the line is a comment (//, or a line of a block comment).
is_comment() {
  grep -qE '^[[:space:]]*(//|\*|/\*)' <<<"$1"
}
