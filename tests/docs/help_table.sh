#!/usr/bin/env bash
# `tarnok --help` and the README say the same, word for word: each row of the README's table of
# host options is an option of the help with its meaning, in the same order, and each row of its
# table of keys a line of the help's key map (unless the program was built without a window).
# Backticks and the breaking of lines do not count.
#   help_table.sh TARNOK README
set -u
tarnok=$1 readme=$2
help=$("$tarnok" --help) || { echo "FAIL: tarnok --help ended with $?"; exit 1; }

# "option | meaning" rows of the README's table under the heading.
readme_rows() {
  awk -v heading="$1" '
    /^## / { inside = ($0 == heading); next }
    inside && /^\| / && !/^\|---/ {
      n = split($0, cell, "|")
      if (++row == 1) next  # the head
      left = cell[2]; right = cell[3]
      gsub(/`/, "", left); gsub(/`/, "", right)
      gsub(/[ \t]+/, " ", left); gsub(/[ \t]+/, " ", right)
      sub(/^ /, "", left); sub(/ $/, "", left); sub(/^ /, "", right); sub(/ $/, "", right)
      print left " | " right
    }
  ' "$readme"
}

# "option | meaning" rows of the help's sections that start at a line matching FIRST and end
# at a line matching LAST: the option from the third column up to two blanks (or the line's
# end, the meaning then starting on the next line), the meaning after them, its continuation
# lines blank up to the twenty-first column.
help_rows() {
  awk -v first="$1" -v last="$2" '
    function flush() { if (option != "") print option " | " meaning; option = ""; meaning = "" }
    $0 ~ first { inside = 1; next }
    $0 ~ last { flush(); inside = 0; next }
    !inside { next }
    /^                    / { text = substr($0, 21); meaning = meaning (meaning == "" ? "" : " ") text; next }
    /^  [^ ]/ {
      flush()
      option = substr($0, 3); meaning = ""
      if (match(option, /   */)) { meaning = substr(option, RSTART + RLENGTH); option = substr(option, 1, RSTART - 1) }
    }
    END { flush() }
  ' <<<"$help" | sed -E 's/[ \t]+/ /g; s/ $//'
}

status=0
compare() {
  if ! diff <(readme_rows "$1") <(help_rows "$2" "$3") >/dev/null; then
    echo "FAIL: the README's table under \"$1\" (<) and tarnok --help (>) differ:"
    diff <(readme_rows "$1") <(help_rows "$2" "$3")
    status=1
  fi
  [ -n "$(readme_rows "$1")" ] || { echo "FAIL: the README has no table under \"$1\""; status=1; }
}

compare "## Host options" '^(Host options|Command words)' '^(DIR must|$)'
if grep -q "this build has no window" <<<"$help"; then
  echo "this build has no window: the key map is not compared"
else
  compare "## Playing in a window" '^The keyboard in a window:' '^$'
fi
[ $status -eq 0 ] && echo "tarnok --help matches the README's tables"
exit $status
