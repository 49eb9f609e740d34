#!/usr/bin/env bash
# Every engine folder includes only itself and the folders its row of docs/floors.md names,
# which stand on lower floors; no folders include each other in a circle; and nothing below
# game/ names the game or the application object.
cd "$(dirname "$0")/.."
status=0
fail() {
  echo "$1"
  status=1
}

# The table's rows: | `folder/` | floor | a, b, c |
rows=$(grep -E '^\| `[a-z_]+/` \| *[0-9]* *\|' docs/floors.md)
[ -n "$rows" ] || fail "docs/floors.md: no table of floors"
floors=$(echo "$rows" | awk -F'|' '{ gsub(/[ `\/]/, "", $2); gsub(/ /, "", $3); if ($3 != "") print $2, $3 }')
floor_of() { echo "$floors" | awk -v f="$1" '$1 == f { print $2 }'; }

# The folders a folder's sources include, itself left out, one a line.
included_folders() {
  grep -rhoE '^#include "[a-z_]+/' "$1" | sed -E 's/^#include "//; s#/$##' | sort -u | grep -vx "$1"
}

while IFS='|' read -r _ name floor allowed _; do
  folder=$(echo "$name" | tr -d ' `/')
  floor=$(echo "$floor" | tr -d ' ')
  [ "$folder" = tools ] && continue
  [ -d "$folder" ] || { fail "docs/floors.md names $folder/, which does not exist"; continue; }
  for other in $(echo "$allowed" | tr ',' ' '); do
    other_floor=$(floor_of "$other")
    if [ -z "$other_floor" ]; then
      fail "docs/floors.md: the row of $folder/ names $other/, which has no floor"
    elif [ "$other_floor" -ge "$floor" ]; then
      fail "docs/floors.md: $folder/ (floor $floor) may not include $other/ (floor $other_floor): arrows run down only"
    fi
  done
  pattern="$folder|$(echo "$allowed" | tr -d ' ' | tr ',' '|')"
  found=$(grep -rnE '^#include "[a-z_]+/' "$folder" | grep -vE "#include \"($pattern)/")
  [ -z "$found" ] || fail "$folder/ includes from folders its floor does not allow:"$'\n'"$found"
done <<< "$rows"

# Every engine folder has a row.
for dir in */; do
  folder=${dir%/}
  case $folder in build* | cmake | data | docs | tests | bench | fuzz) continue ;; esac
  echo "$rows" | grep -q "\`$folder/\`" || fail "$folder/ has no row in docs/floors.md"
done

# No circle: folders that include none of the rest, or that none of the rest include, are
# taken away until none are; what remains includes each other round.
edges=$(for folder in $(echo "$floors" | awk '{ print $1 }'); do
  for other in $(included_folders "$folder"); do
    [ -n "$(floor_of "$other")" ] && echo "$folder $other"
  done
done)
circle=$(echo "$edges" | awk 'NF == 2 { from[NR] = $1; to[NR] = $2; node[$1]; node[$2] }
  END {
    do {
      taken = 0
      for (n in node) {
        out = 0; in_ = 0
        for (e in from) {
          if (from[e] == n && to[e] in node) out = 1
          if (to[e] == n && from[e] in node) in_ = 1
        }
        if (!out || !in_) { delete node[n]; taken = 1 }
      }
    } while (taken)
    for (n in node) printf "%s/ ", n
  }')
[ -z "$circle" ] || fail "these folders include each other in a circle: $circle"

# tools/ may include any engine folder but app/.
found=$(grep -rnE '^#include "app/' tools)
[ -z "$found" ] || fail "tools/ includes from app/:"$'\n'"$found"

# The world's insides are included only by world/ and the world's own tests.
found=$(grep -rnE '^#include "world/(world_state|world_internal)\.h"' --include='*.h' --include='*.cpp' \
  --exclude-dir='build*' --exclude-dir=.git . | grep -vE '^\./(world|tests/world)/')
[ -z "$found" ] || fail "the world's insides are included outside world/ and tests/world/:"$'\n'"$found"

game_floor=$(floor_of game)
below_game=$(echo "$floors" | awk -v top="${game_floor:-0}" '$2 < top { print $1 }')
found=$([ -n "$below_game" ] && grep -rnwE 'g_game_ptr|app::instance' $below_game)
[ -z "$found" ] || fail "below game/, the game or the application is named:"$'\n'"$found"
exit $status
