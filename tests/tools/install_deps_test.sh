#!/usr/bin/env bash
# tools/install_deps.sh against stand-ins for dpkg-query, apt-get, apt-cache and id, which
# record what they were asked: installed packages are left alone, missing ones are installed
# as root with one update of the lists, unknown ones are refused by name, and another user is
# told the command instead. Last, the real list on this machine, where the tests' packages are
# installed: nothing to do, nothing printed.
set -u
script=$1 work=$2/install-deps
rm -rf "$work" && mkdir -p "$work/bin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
# Like the real one, it fails when it knows nothing of a package asked for.
stub dpkg-query 'shift 2; rc=0; for p in "$@"; do if [[ " $INSTALLED " == *" $p "* ]]; then echo "$p install ok installed"; else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi; done; exit $rc'
stub apt-cache 'echo "apt-cache $*" >>"$CALLS"; for p in $KNOWN; do [ "$2" = "$p" ] && exit 0; done; exit 100'
stub apt-get 'echo "apt-get $*" >>"$CALLS"; exit 0'
stub id 'echo "$UID_SEEN"'

# run NAME UID INSTALLED KNOWN PACKAGES: runs the script with the stand-ins.
run() {
  : >"$work/$1.calls"
  PATH="$work/bin:$PATH" CALLS="$work/$1.calls" UID_SEEN=$2 INSTALLED=$3 KNOWN=$4 TARNOK_PACKAGES=$5 \
    bash "$script" tests >"$work/$1.out" 2>&1
  echo $? >"$work/$1.status"
}
matches() {  # TEXT PATTERN: an empty pattern asks for an empty text
  if [ -z "$2" ]; then [ -z "$1" ]; else grep -Eq "$2" <<<"$1"; fi
}
expect() {  # NAME STATUS OUTPUT-PATTERN CALLS-PATTERN
  local status out calls
  status=$(cat "$work/$1.status") out=$(cat "$work/$1.out") calls=$(tr '\n' ';' <"$work/$1.calls")
  [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2; it printed: $out"
  matches "$out" "$3" || fail "$1: output does not match '$3': $out"
  matches "$calls" "$4" || fail "$1: calls do not match '$4': $calls"
}

run all_there 0 "a b" "" "a b"
expect all_there 0 '' ''

run installs_missing 0 "a" "a b c" "a b c"
expect installs_missing 0 'installing b c' '^apt-get update -qq;apt-cache show b;apt-cache show c;apt-get install -y -qq b c;$'

run refuses_unknown 0 "a" "a b" "a b nosuchpackage"
expect refuses_unknown 1 'no such Debian package: nosuchpackage' '^apt-get update -qq;apt-cache show b;apt-cache show nosuchpackage;$'

run tells_another_user 1000 "a" "a b" "a b c"
expect tells_another_user 1 'apt-get install -y b c' ''

start=$(date +%s%N)
real_out=$(bash "$script" tests 2>&1); real_status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$real_status" = 0 ] && [ -z "$real_out" ] || fail "with every package installed it printed '$real_out' (status $real_status)"
[ "$elapsed_ms" -lt 2000 ] || fail "with every package installed it took $elapsed_ms ms"

[ "$failures" -eq 0 ] || exit 1
echo "install_deps: all cases pass (nothing to do took $elapsed_ms ms)"
rm -rf "$work"
