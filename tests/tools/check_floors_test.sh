#!/usr/bin/env bash
# tools/check_floors.sh on small trees of its own: a house whose folders include down only
# passes; an include that runs up, a row that admits a folder on its floor or above, two
# folders that include each other and the game named below its floor each fail, naming what.
set -u
script=$1 work=$2/check-floors
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# tree NAME ROW_LOW ROW_MID: a house of low/ (floor 0), mid/ (1), top/ (2) and game/ (3)
# whose low/ and mid/ rows may include what is given; mid/ includes low/, top/ includes mid/.
tree() {
  local root=$work/$1
  rm -rf "$root" && mkdir -p "$root/docs" "$root/tools" "$root/low" "$root/mid" "$root/top" "$root/game"
  cp "$script" "$root/tools/check_floors.sh"
  cat >"$root/docs/floors.md" <<EOF
| folder | floor | may include |
|---|---|---|
| \`low/\` | 0 | $2 |
| \`mid/\` | 1 | $3 |
| \`top/\` | 2 | low, mid |
| \`game/\` | 3 | low, mid, top |
| \`tools/\` | | every engine folder |
EOF
  echo '#include "low/l.h"' >"$root/mid/m.cpp"
  echo '#include "mid/m.h"' >"$root/top/t.cpp"
  echo '#include "top/t.h"' >"$root/game/g.cpp"
}
# check NAME STATUS PATTERN: the script's status in that tree, and a line it prints.
check() {
  local out status
  out=$(bash "$work/$1/tools/check_floors.sh" 2>&1)
  status=$?
  [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2; it printed: $out"
  if [ -n "$3" ]; then grep -Eq "$3" <<<"$out" || fail "$1: no line matches '$3': $out"; else [ -z "$out" ] || fail "$1: printed $out"; fi
}

tree layered "" low
check layered 0 ''

tree include_up "" low
echo '#include "mid/m.h"' >"$work/include_up/low/l.cpp"
check include_up 1 '^low/ includes from folders its floor does not allow:$'

tree row_up mid low
check row_up 1 'low/ \(floor 0\) may not include mid/ \(floor 1\): arrows run down only'

tree same_floor "" "low, mid"
check same_floor 1 'no row|mid/ \(floor 1\) may not include mid/ \(floor 1\)'

tree circle mid low
echo '#include "mid/m.h"' >"$work/circle/low/l.cpp"
check circle 1 'these folders include each other in a circle: (low/ mid/|mid/ low/) $'

tree game_named "" low
echo 'int x = g_game_ptr != 0;' >"$work/game_named/mid/x.cpp"
check game_named 1 '^below game/, the game or the application is named:$'

[ "$failures" -eq 0 ] || exit 1
echo "check_floors: all cases pass"
rm -rf "$work"
