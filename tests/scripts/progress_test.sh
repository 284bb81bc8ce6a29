#!/usr/bin/env bash
# scripts/progress in a log (not a terminal): a build's and a test run's passing lines fold into a
# few progress lines; a warning, a failed step and a failed test come through in full.
set -euo pipefail
progress=$1
fail() { echo "$1"; echo "--- got:"; echo "$out"; exit 1; }

build=$( {
  for i in $(seq 1 40); do
    echo "[$i/42] Building CXX object src/a$i.cpp.o"
    if [ "$i" = 7 ]; then echo "src/a7.cpp:3:5: warning: unused variable 'x'"; fi
  done
  echo "[41/42] Building CXX object src/b.cpp.o"
  echo "FAILED: src/b.cpp.o"
  echo "/usr/bin/c++ -c src/b.cpp"
  echo "src/b.cpp:9:1: error: expected ';'"
  echo "ninja: build stopped: subcommand failed."
} )
out=$(printf '%s\n' "$build" | "$progress")
[ "$(grep -c '^build steps: ' <<<"$out")" -le 10 ] || fail "more than ten progress lines"
grep -q '^build steps: 38 of 42$' <<<"$out" || fail "no progress line near the end"
grep -q '^\[7/42\] Building CXX object src/a7.cpp.o$' <<<"$out" || fail "the warning's step is not named"
grep -q "^src/a7.cpp:3:5: warning: unused variable 'x'$" <<<"$out" || fail "the warning is lost"
for line in "[41/42] Building CXX object src/b.cpp.o" "FAILED: src/b.cpp.o" "/usr/bin/c++ -c src/b.cpp" "src/b.cpp:9:1: error: expected ';'" \
            "ninja: build stopped: subcommand failed."; do
  grep -qxF "$line" <<<"$out" || fail "lost: $line"
done
[ "$(grep -c '^\[' <<<"$out")" = 2 ] || fail "passing steps are shown"

tests=$( {
  echo "Test project /build"
  for i in $(seq 1 30); do
    printf '      Start %3d: Suite.Case%d\n' "$i" "$i"
    if [ "$i" = 12 ]; then
      printf '%3d/30 Test  #%d: Suite.Case%d ....................***Failed    0.20 sec\n' "$i" "$i" "$i"
      echo "case_test.cpp:40: Failure"
      echo "Expected equality of these values:"
    else
      printf '%3d/30 Test  #%d: Suite.Case%d ....................   Passed    0.05 sec\n' "$i" "$i" "$i"
    fi
  done
  echo ""
  echo "97% tests passed, 1 tests failed out of 30"
  echo "The following tests FAILED:"
  echo "	 12 - Suite.Case12 (Failed)"
} )
out=$(printf '%s\n' "$tests" | "$progress")
for line in " 12/30 Test  #12: Suite.Case12 ....................***Failed    0.20 sec" "case_test.cpp:40: Failure" \
            "Expected equality of these values:" "97% tests passed, 1 tests failed out of 30" \
            "	 12 - Suite.Case12 (Failed)"; do
  grep -qxF "$line" <<<"$out" || fail "lost: $line"
done
grep -q 'Passed\|Start\|Test project' <<<"$out" && fail "passing tests are listed"
[ "$(grep -c '^tests: ' <<<"$out")" -le 10 ] || fail "more than ten progress lines"
echo ok
