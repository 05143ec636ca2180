#!/usr/bin/env bash
# Qt names on the Qt side: a class in app/, ui/, dialogs/ or the Qt check programs in tests/
# names its member functions as Qt does (lowerCamelCase, `zoom()` and `setZoom()`), and is not
# named with a C or CXT prefix or an abbreviation (Pic, Dlg). The engine facade mirrors the
# engine's flat API, so EngineApi and every class derived from it keep the engine's names, as
# do GoogleTest's hooks. Reads the class bodies as clang-format lays them out: members one
# indent inside their class. Fails naming each file, line and name.
set -euo pipefail
source_dir=${1:?usage: check_qt_names.sh SOURCE_DIR}
cd "$source_dir"

# The classes whose members keep the engine's names, with every class derived from them.
engine_mirror="EngineApi"
# GoogleTest's fixture hooks, which its base class names.
test_hooks="SetUp TearDown SetUpTestSuite TearDownTestSuite"

files=$(find app ui dialogs tests/checks tests/journey tests/windows -type f \
  \( -name '*.h' -o -name '*.cpp' \) | sort)
# shellcheck disable=SC2086
awk -v mirror="$engine_mirror" -v hooks="$test_hooks" '
function indent_of(line) { match(line, /^ */); return RLENGTH }
# The class a header line opens (its name) and the bases it names, from "class A : public B,
# public C<D> {" possibly spread over several lines.
function class_header(text,    name, rest, parts, n, i, base) {
  sub(/^ *(template *<.*> *)?(class|struct) +/, "", text)
  sub(/ *final */, " ", text)
  name = text; sub(/[^A-Za-z0-9_].*/, "", name)
  rest = text; sub(/^[A-Za-z0-9_]+ */, "", rest)
  if (rest ~ /^:[^:]/) {
    sub(/^: */, "", rest); sub(/ *\{.*/, "", rest)
    gsub(/<[^<>]*>/, "", rest); gsub(/<[^<>]*>/, "", rest)
    n = split(rest, parts, ",")
    for (i = 1; i <= n; i++) {
      base = parts[i]
      gsub(/(public|protected|private|virtual) +/, "", base)
      gsub(/ /, "", base); sub(/.*::/, "", base)
      if (base != "") bases[name] = bases[name] " " base
    }
  }
  return name
}
function is_class(line) {
  return line ~ /^ *(template *<.*> *)?(class|struct) +[A-Za-z_]/
}
# A definition whose body goes on below, or one written on its line (`class A {};`).
function is_opening(line) { return is_class(line) && line !~ /;[ \t]*$/ }
function is_one_line(line) { return is_class(line) && line ~ /\{.*\};[ \t]*$/ }
# First pass: every class and its bases, so that the engine mirror can be closed over.
FNR == 1 { pass = (FILENAME == first_file) ? pass + 1 : pass }
NR == 1 { first_file = FILENAME; pass = 1 }
pass == 1 {
  if (pending != "") {
    pending = pending " " $0
    if ($0 ~ /\{/) { class_header(pending); pending = "" }
    next
  }
  if (is_opening($0)) {
    if ($0 ~ /\{/) class_header($0); else pending = $0
  }
  next
}
pass == 2 && FNR == 1 {
  if (!closed) {
    n = split(mirror, roots, " ")
    for (i = 1; i <= n; i++) exempt[roots[i]] = 1
    changed = 1
    while (changed) {
      changed = 0
      for (c in bases) if (!(c in exempt)) {
        m = split(bases[c], bs, " ")
        for (j = 1; j <= m; j++) if (bs[j] in exempt) { exempt[c] = 1; changed = 1 }
      }
    }
    n = split(hooks, hs, " ")
    for (i = 1; i <= n; i++) hook[hs[i]] = 1
    closed = 1
  }
  depth = 0; header = ""
}
pass == 2 {
  line = $0
  if (header != "") {
    header = header " " line
    if (line ~ /\{/) { open_class(header, header_line); header = "" }
    next
  }
  if (depth > 0 && line ~ /^ *\};?/ && indent_of(line) == indents[depth]) { depth--; next }
  if (is_one_line(line)) { open_class(line, FNR); depth--; next }
  if (is_opening(line)) {
    if (line ~ /\{/) open_class(line, FNR)
    else { header = line; header_line = FNR }
    next
  }
  if (depth > 0 && indent_of(line) == indents[depth] + 4 && !(names[depth] in exempt)) {
    if (match(line, /^ *(((static|virtual|explicit|inline|constexpr|Q_INVOKABLE|\[\[nodiscard\]\]) +)*)[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&]([A-Z][A-Za-z0-9_]*) *\(/)) {
      member = substr(line, 1, RSTART + RLENGTH - 2)
      sub(/ *$/, "", member); sub(/.*[ *&]/, "", member)
      if (member != names[depth] && !(member in hook)) {
        printf "%s:%d: %s::%s is not named as Qt names member functions\n", FILENAME, FNR,
          names[depth], member
        status = 1
      }
    }
  }
}
function open_class(text, at,    name) {
  name = class_header(text)
  depth++
  names[depth] = name
  match(text, /^ */); indents[depth] = RLENGTH
  if (name ~ /^(C|CXT)[A-Z][a-z]/ || name ~ /(^|[a-z])(Pic|Dlg)([A-Z]|$)/) {
    printf "%s:%d: class %s is named with a prefix or an abbreviation\n", FILENAME, at, name
    status = 1
  }
}
END {
  if (status == 0) print "every class on the Qt side names its members as Qt does"
  exit status
}' $files $files
