# Path helpers of the include checks (scripts/check_layers.sh, scripts/check_engine_facade.sh).

# Collapses "." and ".." in a relative path; a path that climbs out of the root keeps its "..".
function normalise(path,    n, parts, out, count, i) {
  n = split(path, parts, "/")
  count = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == ".." && count > 0 && out[count] != "..") { count--; continue }
    out[++count] = parts[i]
  }
  path = ""
  for (i = 1; i <= count; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}

# Splits an "INCLUDE file:line:text" record (grep -n with a tag) into include_file,
# include_line and include_text.
function read_include(record,    hit, rest) {
  hit = substr(record, 9)
  include_file = hit; sub(/:.*/, "", include_file)
  rest = substr(hit, length(include_file) + 2)
  include_line = rest; sub(/:.*/, "", include_line)
  include_text = substr(rest, length(include_line) + 2)
}
