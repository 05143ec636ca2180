#!/usr/bin/env bash
# Proves that the named-write check catches each way of writing a file by its name however its
# source spells it: every fixture object named writes_*.cpp.o must fail the check, naming the
# object, and every other fixture must pass it.
# Usage: named_writes_test.sh CHECK OBJECT...
set -euo pipefail
check=${1:?usage: named_writes_test.sh CHECK OBJECT...}
shift
failures=0
for object in "$@"; do
  name=$(basename "$object")
  if output=$(bash "$check" "$object" 2>&1); then verdict=pass; else verdict=fail; fi
  case $name in
    writes_*) wanted=fail ;;
    *) wanted=pass ;;
  esac
  if [[ $verdict != "$wanted" ]]; then
    echo "the check should $wanted $name:"
    echo "$output"
    failures=$((failures + 1))
  elif [[ $wanted == fail && $output != *"$name: writes a file by its name"* ]]; then
    echo "the check failed $name without naming it: $output"
    failures=$((failures + 1))
  else
    echo "$verdict $name"
  fi
done
[[ $# -ge 10 ]] || { echo "only $# fixtures were given"; exit 1; }
exit $((failures > 0))
