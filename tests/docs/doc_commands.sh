#!/usr/bin/env bash
# Runs every command a document shows, in order, in a scratch copy of the source of its own,
# and fails when one fails. A command is a line of a code block: an indented one, or a fenced
# one not fenced as `text`; a line ending in `\` goes on on the next. An inline command of the
# document (a code span such as `./build/tarnok ...`) must be one it or the README shows.
#   doc_commands.sh SOURCE TEST_BUILD WORK DOCUMENT
# The scratch copy holds the program in build/ as the README's first command builds it, and does
# not build or run the whole suite again inside this test:
# - `cmake` configuring checks the source folder and that each -D option is the project's;
#   building a folder so configured puts the test build's program and discs in it (the discs
#   as hard links: a command may replace their files, as `sed -i` does, not write into them);
# - `ctest` checks that its tests exist in the test build and runs none;
# - the scripts that build or run the suite are checked for their syntax only;
# - a window run plays under SDL's dummy drivers and passes when it ends with status 0 or is
#   still playing after window_seconds.
set -u
src=$(cd "$1" && pwd)
test_build=$(cd "$2" && pwd)
document=$4
name=$(basename "$document" .md)
scratch=$3/doc_commands/$name
window_seconds=10

fail() {
  echo "FAIL ($document): $*"
  exit 1
}

# The commands, one a line.
shown_commands() {
  awk '
    function flush() { if (pending != "") { print pending; pending = "" } }
    /^```/ {
      if (fenced) { fenced = 0; flush(); next }
      fenced = 1; as_text = ($0 ~ /^```text/); blank = 0; next
    }
    fenced { if (!as_text && $0 != "") take($0); next }
    /^    / && (blank || indented) { indented = 1; take(substr($0, 5)); next }
    { indented = 0; flush(); blank = ($0 ~ /^[ \t]*$/) }
    function take(line) {
      if (line ~ /\\$/) { pending = pending substr(line, 1, length(line) - 1); return }
      pending = pending line; flush()
    }
    END { flush() }
  ' "$1"
}

# Code spans outside code blocks that read as commands.
inline_commands() {
  awk '
    /^```/ { fenced = !fenced; next }
    fenced || /^    / { next }
    {
      line = $0
      while (match(line, /`[^`]+`/)) {
        span = substr(line, RSTART + 1, RLENGTH - 2)
        if (span ~ /^(\.\/build\/|build-test\/|bash |cmake |ctest |cp |sed )/) print span
        line = substr(line, RSTART + RLENGTH)
      }
    }
  ' "$1"
}

mapfile -t commands < <(shown_commands "$document")
shown_here_or_in_the_readme=$(printf '%s\n' "${commands[@]}"; shown_commands "$src/README.md")
while IFS= read -r span; do
  grep -qxF -- "$span" <<<"$shown_here_or_in_the_readme" ||
    fail "the inline command \`$span\` is not among the commands it or the README shows"
done < <(inline_commands "$document")
[ ${#commands[@]} -gt 0 ] || { echo "$document shows no command"; exit 0; }

# The scratch copy: the source without its build folders, the test build beside it as
# build-test, and the stand-ins first on the path.
rm -rf "$scratch" && mkdir -p "$scratch/.doc-bin" "$scratch/.doc-state"
for entry in "$src"/* "$src"/.ci; do
  [ -e "$entry" ] || continue
  base=$(basename "$entry")
  case "$base" in build*) continue ;; esac
  [ -f "$entry/CMakeCache.txt" ] && continue
  cp -r "$entry" "$scratch/" || fail "cannot copy $entry"
done
ln -s "$test_build" "$scratch/build-test"

for script in tools/run_tests.sh tools/run_fuzz.sh tools/configure_test_build.sh .ci/run; do
  [ -f "$src/$script" ] || continue
  printf '#!/usr/bin/env bash\n# The command test checks this script'"'"'s syntax instead of running it.\nexec bash -n %q\n' \
    "$src/$script" >"$scratch/$script"
  chmod +x "$scratch/$script"
done

real_cmake=$(command -v cmake)
real_ctest=$(command -v ctest)
cat >"$scratch/.doc-bin/cmake" <<EOF
#!/usr/bin/env bash
# The command test's cmake: configures by checking, builds by taking the test build's products.
set -u
real=$(printf %q "$real_cmake") test_build=$(printf %q "$test_build") state=$(printf %q "$scratch/.doc-state")
refuse() { echo "cmake (command test): \$*" >&2; exit 1; }
same_as_test_build() { [ -d "\$1" ] && [ "\$(cd "\$1" && pwd -P)" = "\$(cd "\$test_build" && pwd -P)" ]; }
case "\${1:-}" in
  -E|-P|--version|--help) exec "\$real" "\$@" ;;
  --build)
    folder=\${2:?cmake --build needs a folder}
    same_as_test_build "\$folder" && exit 0
    [ -f "\$state/\$folder.options" ] || refuse "\$folder was not configured"
    for product in disc discs input; do
      rm -rf "\$folder/\$product"
      cp -al "\$test_build/\$product" "\$folder/\$product" 2>/dev/null ||
        { rm -rf "\$folder/\$product" && cp -r "\$test_build/\$product" "\$folder/\$product"; }
    done
    ln -sfn "\$test_build/tarnok" "\$folder/tarnok"
    grep -qx 'TARNOK_BENCH=OFF' "\$state/\$folder.options" || ln -sfn "\$test_build/bench" "\$folder/bench"
    grep -qx 'TARNOK_TESTS=OFF' "\$state/\$folder.options" || ln -sfn "\$test_build/tests" "\$folder/tests"
    exit 0 ;;
esac
source_folder="" folder="" options=()
while [ \$# -gt 0 ]; do
  case "\$1" in
    -S) source_folder=\$2; shift 2 ;;
    -B) folder=\$2; shift 2 ;;
    -G) [ "\$2" = Ninja ] || refuse "the build uses Ninja, not \$2"; shift 2 ;;
    -D) options+=("\$2"); shift 2 ;;
    -D*) options+=("\${1#-D}"); shift ;;
    *) refuse "an argument it does not know: \$1" ;;
  esac
done
[ -n "\$source_folder" ] && [ -f "\$source_folder/CMakeLists.txt" ] || refuse "no source folder with a CMakeLists.txt: \$source_folder"
[ -n "\$folder" ] || refuse "no build folder (-B)"
for option in "\${options[@]}"; do
  variable=\${option%%=*}
  variable=\${variable%%:*}
  case "\$variable" in CMAKE_*) continue ;; esac
  grep -rqE --include=CMakeLists.txt "option\\(\$variable " "\$source_folder" || refuse "the project has no option \$variable"
done
same_as_test_build "\$folder" && exit 0
mkdir -p "\$folder" "\$(dirname "\$state/\$folder")"
printf '%s\n' "\${options[@]}" >"\$state/\$folder.options"
EOF
cat >"$scratch/.doc-bin/ctest" <<EOF
#!/usr/bin/env bash
# The command test's ctest: the tests named must be in the test build; none runs.
set -u
real=$(printf %q "$real_ctest") test_build=$(printf %q "$test_build")
refuse() { echo "ctest (command test): \$*" >&2; exit 1; }
folder="" select=()
while [ \$# -gt 0 ]; do
  case "\$1" in
    --test-dir) folder=\$2; shift 2 ;;
    -R|-E|-L) select+=("\$1" "\$2"); shift 2 ;;
    -j) shift 2 ;;
    -j*|--output-on-failure|-N|-V|--verbose) shift ;;
    *) refuse "an argument it does not know: \$1" ;;
  esac
done
[ -d "\$folder" ] && [ "\$(cd "\$folder" && pwd -P)" = "\$(cd "\$test_build" && pwd -P)" ] || refuse "no test build at '\$folder'"
listed=\$("\$real" --test-dir "\$folder" -N "\${select[@]}") || refuse "ctest could not list the tests"
grep -qE '^Total Tests: [1-9]' <<<"\$listed" || refuse "no test matches \${select[*]}"
EOF
chmod +x "$scratch/.doc-bin/cmake" "$scratch/.doc-bin/ctest"

# Runs a window command in a process group of its own: still playing after window_seconds
# counts as playing, and the group is ended.
run_window() {
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LSAN_OPTIONS="suppressions=$src/tests/boot/window_leaks.supp" \
    setsid bash -c "$1" >"$2" 2>&1 &
  local group=$!
  for _ in $(seq $((window_seconds * 10))); do
    kill -0 "$group" 2>/dev/null || { wait "$group"; return; }
    sleep 0.1
  done
  kill -- "-$group" 2>/dev/null
  wait "$group" 2>/dev/null
  return 0
}

# Every document may take the program as the README's first command builds it.
export PATH="$scratch/.doc-bin:$PATH"
(cd "$scratch" && cmake -S . -B build -DTARNOK_TESTS=OFF -DTARNOK_BENCH=OFF && cmake --build build) ||
  fail "cannot lay out the program's build in the scratch copy"
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  log=$scratch/.doc-state/command_$n.log
  echo "\$ $command"
  if [[ "$command" == *--window* || "$command" == *--fullscreen* ]]; then
    (cd "$scratch" && run_window "$command" "$log")
  else
    (cd "$scratch" && bash -o pipefail -c "$command") >"$log" 2>&1
  fi
  status=$?
  if [ $status -ne 0 ]; then
    tail -n 40 "$log"
    fail "command $n ended with status $status: $command"
  fi
done
echo "all ${#commands[@]} commands of $document ran"
rm -rf "$scratch"
