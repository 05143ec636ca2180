#!/usr/bin/env bash
# The layers include one way. At the bottom the engine; the renderer stands on it, the movie code
# and the sharing clients on the engine (the movie code's tests and benchmarks also drive the
# renderer); none of them sees Qt. Above them ui/, then dialogs/, then app/. Every include is
# resolved as the compiler would find it (beside the including file, else from the source root),
# so "dialogs/../app/x.h" and "../../app/x.h" count where they land. Fails naming every include
# that runs the wrong way.
set -euo pipefail
source_dir=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$source_dir"

modules=(engine render media sharing ui dialogs app)
include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]'

# The files that exist, then every include line; awk resolves each include and judges it.
{
  find "${modules[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'FILE %p\n'
  grep -rnE --include='*.h' --include='*.cpp' "$include_pattern" "${modules[@]}" | sed 's/^/INCLUDE /'
} | awk "$(cat "$(dirname "${BASH_SOURCE[0]}")/include_paths.awk")"'
BEGIN {
  # What each module may include besides itself.
  allowed["engine"] = ""
  allowed["render"] = "engine"
  allowed["media"] = "engine"
  allowed["sharing"] = "engine"
  allowed["ui"] = "engine render media sharing Qt"
  allowed["dialogs"] = "engine render media sharing ui Qt"
  allowed["app"] = "engine render media sharing ui dialogs Qt"
  # Tests and benchmarks may also include what their module'"'"'s test binary links.
  allowed_in_tests["media"] = "render"
  status = 0
}
# The layer an include lands in: a module name, Qt, or "" for the standard library and outside
# libraries. The compiler takes the first candidate that exists; a missing file counts where the
# source root puts it.
function layer_of(file, bracket, target,    dir, candidate, found, top) {
  if (bracket == "<" && target ~ /^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9]*\/.*|q[a-z0-9_]+\.h|qt6?keychain\/.*)$/)
    return "Qt"
  found = ""
  if (bracket == "\"") {
    dir = file
    sub(/\/[^\/]*$/, "", dir)
    candidate = normalise(dir "/" target)
    if (candidate in exists) found = candidate
  }
  if (found == "") {
    candidate = normalise(target)
    if ((candidate in exists) || candidate !~ /^\.\.\//) found = candidate
    else if (bracket == "\"") found = normalise(dir "/" target)
  }
  if (found !~ /\//) return ""
  top = found
  sub(/\/.*/, "", top)
  return (top in allowed) ? top : ""
}
$1 == "FILE" { exists[substr($0, 6)] = 1; next }
$1 == "INCLUDE" {
  read_include($0)
  file = include_file; line = include_line; text = include_text
  match(text, /[<"][^>"]+[>"]/)
  bracket = substr(text, RSTART, 1)
  target = substr(text, RSTART + 1, RLENGTH - 2)
  module = file; sub(/\/.*/, "", module)
  layer = layer_of(file, bracket, target)
  if (layer == "" || layer == module) next
  permitted = " " allowed[module] " "
  if (file ~ /_(test|bench|fuzz)(_[a-z_]+)?\.(cpp|h)$/ || file ~ /\/fuzz\//)
    permitted = permitted allowed_in_tests[module] " "
  if (index(permitted, " " layer " ") == 0) {
    printf "%s:%s: %s/ must not include %s: %s\n", file, line, module, layer, target
    status = 1
  }
}
END {
  if (status == 0) print "includes run one way: app -> dialogs -> ui -> media, sharing, render -> engine"
  exit status
}'
