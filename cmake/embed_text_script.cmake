# Run with -P: writes OUTPUT, a C++ source defining `const char* FUNCTION()` that returns the
# bytes of INPUT followed by a zero byte. Bytes, not a string literal, so any content is kept.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPLACE "'\\x0a'," "'\\x0a',\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n"
  "namespace {\nconst char kText[] = {\n${bytes}\n'\\0'};\n}  // namespace\n\n"
  "const char* ${FUNCTION}() { return kText; }\n")
