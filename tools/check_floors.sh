#!/usr/bin/env bash
# Every engine folder includes only itself and the folders its row of docs/floors.md names,
# and nothing below game/ names the game or the application object.
cd "$(dirname "$0")/.."
status=0
fail() {
  echo "$1"
  status=1
}

# The table's rows: | `folder/` | floor | a, b, c |
rows=$(grep -E '^\| `[a-z_]+/` \| *[0-9]* *\|' docs/floors.md)
[ -n "$rows" ] || fail "docs/floors.md: no table of floors"

while IFS='|' read -r _ name floor allowed _; do
  folder=$(echo "$name" | tr -d ' `/')
  [ "$folder" = tools ] && continue
  [ -d "$folder" ] || { fail "docs/floors.md names $folder/, which does not exist"; continue; }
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

# tools/ may include any engine folder but app/.
found=$(grep -rnE '^#include "app/' tools)
[ -z "$found" ] || fail "tools/ includes from app/:"$'\n'"$found"

# The world's insides are included only by world/ and the world's own tests.
found=$(grep -rnE '^#include "world/(world_state|world_internal)\.h"' --include='*.h' --include='*.cpp' \
  --exclude-dir='build*' --exclude-dir=.git . | grep -vE '^\./(world|tests/world)/')
[ -z "$found" ] || fail "the world's insides are included outside world/ and tests/world/:"$'\n'"$found"

floors=$(echo "$rows" | awk -F'|' '{ gsub(/[ `\/]/, "", $2); gsub(/ /, "", $3); if ($3 != "") print $3, $2 }')
game_floor=$(echo "$floors" | awk '$2 == "game" { print $1 }')
below_game=$(echo "$floors" | awk -v top="$game_floor" '$1 < top { print $2 }')
found=$(grep -rnwE 'g_game_ptr|app::instance' $below_game)
[ -z "$found" ] || fail "below game/, the game or the application is named:"$'\n'"$found"
exit $status
