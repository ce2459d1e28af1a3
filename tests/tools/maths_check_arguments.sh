#!/bin/sh
# maths-check's command line: --help is the usage (exit 0), a count, thread
# count or seed that is no number of its range is refused (exit 2) with the
# argument named, and a small run prints real rates.
set -u
check=$1
fail() { echo "FAIL: $*"; exit 1; }
out=$("$check" --help) || fail "--help: exit $?"
case $out in "usage: maths-check"*) ;; *) fail "--help printed: $out" ;; esac
for args in "0" "abc" "10 0" "10 x" "10 2000" "10 1 -1" "1 2 3 4"; do
  # shellcheck disable=SC2086
  said=$("$check" $args 2>&1 >/dev/null); code=$?
  [ "$code" = 2 ] || fail "$args: exit $code"
  case $said in "maths-check: "*) ;; *) fail "$args: said $said" ;; esac
done
out=$("$check" 3 1) || fail "3 1: exit $?"
case $out in *nan*) fail "3 1 printed a NaN rate: $out" ;; esac
echo ok
