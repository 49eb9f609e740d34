#!/usr/bin/env bash
# The bottom floors include nothing above them: console/ only itself, core/ only
# console/ and itself.
cd "$(dirname "$0")/.."
status=0
check() {
  local folder=$1 allowed=$2 found
  found=$(grep -rnE '#include "[a-z_]+/' "$folder" | grep -vE "#include \"($allowed)/")
  if [ -n "$found" ]; then
    echo "$folder/ includes from above its floor:"
    echo "$found"
    status=1
  fi
}
check console console
check core 'core|console'
exit $status
