#!/usr/bin/env bash
# The windows reach the engine one way: through the engine facade (ui/bridge), so that their
# logic runs against a fake engine in tests. A file of app/ or dialogs/ may include from the
# engine and the renderer only the headers that hold plain values (result codes, enums, the
# output settings record, a picture's address, the AVI size check's answer, a descriptor's
# owner, what a render knows of its files), or text functions and the opening of a file by its
# name to read, which touch no engine state; every other header there declares functions that
# act on the engine's one layout, its language table or its render slots. Tests, benchmarks and
# their support files may include anything. Includes are resolved as the
# compiler finds them (beside the including file, else from the source root), so "../" paths
# count where they land. Fails naming every include that goes around the facade.
set -euo pipefail
source_dir=${1:?usage: check_engine_facade.sh SOURCE_DIR}
cd "$source_dir"

value_headers=(
  engine/core/engine_result.h
  engine/core/enum_int.h
  engine/core/fd_handle.h
  engine/core/open_by_name.h
  engine/core/progress_range.h
  engine/editing/clipboard_kind.h
  engine/editing/picture_ref.h
  engine/placing/planned_file.h
  engine/model/fade_type.h
  engine/model/morph_type.h
  engine/model/output_settings.h
  engine/text/text_utils.h
  render/writers/render_file_states.h
  render/writers/uncompressed_avi_fit.h
)

{
  printf 'VALUE %s\n' "${value_headers[@]}"
  find engine render -type f -name '*.h' -printf 'FILE %p\n'
  find app dialogs -type f \( -name '*.h' -o -name '*.cpp' \) \
    ! -name '*_test.cpp' ! -name '*_bench.cpp' ! -name '*_fuzz.cpp' ! -name '*test_support.h' \
    ! -name '*_test_engine.h' -print0 |
    xargs -0 -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' /dev/null |
    sed 's/^/INCLUDE /'
} | awk "$(cat "$(dirname "${BASH_SOURCE[0]}")/include_paths.awk")"'
$1 == "VALUE" { value[$2] = 1; next }
$1 == "FILE" { exists[substr($0, 6)] = 1; next }
$1 == "INCLUDE" {
  read_include($0)
  file = include_file; line = include_line; text = include_text
  match(text, /"[^"]+"/)
  target = substr(text, RSTART + 1, RLENGTH - 2)
  dir = file; sub(/\/[^\/]*$/, "", dir)
  found = normalise(dir "/" target)
  if (!(found in exists)) found = normalise(target)
  if (found !~ /^(engine|render)\//) next
  if (found in value) next
  printf "%s:%s: goes around the engine facade: %s\n", file, line, target
  status = 1
}
END {
  if (status == 0) print "the windows reach the engine through its facade"
  exit status
}'
