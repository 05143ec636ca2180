#!/usr/bin/env bash
# The shipped program reads no test switches from its environment: the window checks and the
# journey are programs of their own under tests/. Fails on any TAVROLIN_ variable that the
# program's own windows (app/, ui/, dialogs/, their tests and test engines aside) could read,
# whatever its name: a string literal that starts with the prefix, or a line that reads the
# environment and names it. Given the built program, also fails on such a name standing alone
# among its strings.
# Usage: no_test_switches_test.sh SOURCE_DIR [PROGRAM]
set -euo pipefail
source_dir=${1:?usage: no_test_switches_test.sh SOURCE_DIR [PROGRAM]}
program=${2:-}

environment_read='getenv|qgetenv|qEnvironmentVariable|QProcessEnvironment|environ\b'
found=$(cd "$source_dir" &&
  find app ui dialogs -type f \( -name '*.h' -o -name '*.cpp' \) |
  grep -vE '(^|/|_)test(_|\.)|/fake_[^/]*$|_bench\.cpp$' |
  xargs grep -nE "\"TAVROLIN_|($environment_read).*TAVROLIN_" || true)
if [ -n "$found" ]; then
  echo "the program reads test switches:"
  echo "$found"
  exit 1
fi
if [ -n "$program" ]; then
  found=$(strings "$program" | grep -E '^TAVROLIN_[A-Z0-9_]+$' | sort -u || true)
  [ -z "$found" ] || { echo "the program holds test switches: $found"; exit 1; }
fi
echo "no test switches in the program"
