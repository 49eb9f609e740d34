#!/usr/bin/env bash
# Installs the Debian packages that the program ("program") or the program with its tests,
# benchmarks and fuzz targets ("tests") needs and this machine lacks. As root it installs them
# with apt-get, updating the package lists once; as any other user it prints the one command
# that would and fails. Prints nothing when everything is there.
# TARNOK_PACKAGES, when set, replaces the package list (a space-separated list).
set -euo pipefail

program_packages="cmake ninja-build g++ libpng-dev libsdl2-dev"
test_packages="$program_packages clang lld libclang-rt-14-dev libgtest-dev libgmock-dev googletest
  libbenchmark-dev lua5.4 liblua5.4-dev xvfb x11-apps"

case "${1:-}" in
  program) packages=$program_packages ;;
  tests) packages=$test_packages ;;
  *) echo "usage: $0 program|tests" >&2; exit 2 ;;
esac
packages=${TARNOK_PACKAGES:-$packages}

# One query for the whole list keeps the check quick when there is nothing to do.
# dpkg-query fails when it knows nothing of a package, the very case looked for: its status is ignored.
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' $packages 2>/dev/null || true; } |
  sed -n 's/^\([^ :]*\)[^ ]* install ok installed$/\1/p' | tr '\n' ' ')"
missing=()
for package in $packages; do
  [[ "$installed" == *" $package "* ]] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "tarnok needs Debian packages that are not installed: ${missing[*]}" >&2
  echo "install them as root with:  apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "installing ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! apt-get update -qq >"$log" 2>&1; then
  echo "apt-get could not update its package lists:" >&2
  cat "$log" >&2
  exit 1
fi
unknown=()
for package in "${missing[@]}"; do
  apt-cache show "$package" >/dev/null 2>&1 || unknown+=("$package")
done
if [ ${#unknown[@]} -gt 0 ]; then
  echo "no such Debian package: ${unknown[*]}" >&2
  exit 1
fi
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >"$log" 2>&1; then
  echo "apt-get could not install ${missing[*]}:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
