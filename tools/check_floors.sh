#!/usr/bin/env bash
# The bottom floors include nothing above them: console/ only itself, core/ only
# console/ and itself; entity/ includes nothing of the game's.
cd "$(dirname "$0")/.."
status=0
report() {
  if [ -n "$2" ]; then
    echo "$1/ includes from above its floor:"
    echo "$2"
    status=1
  fi
}
# Only the allowed folders.
check() {
  report "$1" "$(grep -rnE '#include "[a-z_]+/' "$1" | grep -vE "#include \"($2)/")"
}
# Anything but the refused folders.
refuse() {
  report "$1" "$(grep -rnE "#include \"($2)/" "$1")"
}
check console console
check core 'core|console'
refuse entity game
exit $status
