#!/usr/bin/env bash
# The README's table of levels lists the front end and then every level of the front end's list,
# in its order, each with its own disc, its input file and the line the front end shows for it,
# word for word; the discs are in the build and the input files where the table says.
#   levels_table.sh README SOURCE BUILD
set -u
readme=$1 src=$2 build=$3
list=$build/disc/levels/menu/levels.txt
[ -f "$list" ] || { echo "FAIL: no front end list at $list"; exit 1; }

# "name | disc | input | frames | line" rows of the README's table under "## Levels".
table=$(awk '
  /^## / { inside = ($0 == "## Levels"); next }
  inside && /^\| / && !/^\|---/ {
    if (++row == 1) next
    n = split($0, cell, "|")
    out = ""
    for (i = 2; i < n; ++i) {
      c = cell[i]; gsub(/`/, "", c); gsub(/[ \t]+/, " ", c); sub(/^ /, "", c); sub(/ $/, "", c)
      out = out (i > 2 ? " | " : "") c
    }
    print out
  }
' "$readme")

# The same rows as the front end's list says they must be (frames are the table's own).
expected=$(
  echo "menu | build/disc | build/input/menu.txt"
  tr -d '\r' <"$list" | awk 'NR % 3 == 1 { name = $0 } NR % 3 == 0 {
    print name " | build/discs/" name " | data/input/" name ".txt | " $0 }'
)
# The table without its frames, and the front end's row without its line.
actual=$(awk -F ' [|] ' 'NR == 1 { print $1 " | " $2 " | " $3; next } { print $1 " | " $2 " | " $3 " | " $5 }' <<<"$table")

status=0
if ! diff <(echo "$expected") <(echo "$actual") >/dev/null; then
  echo "FAIL: the README's table of levels (>) and the front end's list (<) differ:"
  diff <(echo "$expected") <(echo "$actual")
  status=1
fi
while IFS='|' read -r name disc input frames line; do
  disc=$(echo $disc) input=$(echo $input) frames=$(echo $frames)
  [ -d "$build/${disc#build/}" ] || { echo "FAIL: no disc $disc for $name"; status=1; }
  case "$input" in
    build/*) [ -f "$build/${input#build/}" ] ;;
    *) [ -f "$src/$input" ] ;;
  esac || { echo "FAIL: no input file $input for $name"; status=1; }
  [[ "$frames" =~ ^[1-9][0-9]*$ ]] || { echo "FAIL: $name's frames are not a count: $frames"; status=1; }
done <<<"$table"
[ $status -eq 0 ] && echo "the README lists the $(($(wc -l <<<"$table") - 1)) levels of the front end"
exit $status
