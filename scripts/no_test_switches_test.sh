#!/usr/bin/env bash
# The shipped program reads no test switches from its environment: the window checks and the
# journey are programs of their own under tests/, and none of their variables is in the program.
# Usage: no_test_switches_test.sh PROGRAM
set -euo pipefail
program="$1"
found="$(strings "$program" | grep -Eo 'TAVROLIN_(START|DRAG|RENDER|DIALOG|JOURNEY)[A-Z_]*' \
  | sort -u || true)"
[ -z "$found" ] || { echo "the program reads test switches: $found"; exit 1; }
echo "no test switches in $program"
