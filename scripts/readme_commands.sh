# Sourced by the tests that run the README's commands as the README writes them.

# readme_configure ROOT SECTION FOLDER: the words of the configure command (`cmake -S . -B build
# ...`, a line of its own in a code block) of the README's section SECTION ("Installing"), one a
# line, without `cmake`, and the build folder the README names as FOLDER; nothing where the
# section has none.
readme_configure() {
  local line previous="" word
  line="$(sed -n "/^## $2\$/,/^## /p" "$1/README.md" | grep -m1 -E '^ +cmake -S \. -B build( |$)' || true)"
  [ -n "$line" ] || return 0
  local -a words
  read -ra words <<<"$line"
  for word in "${words[@]:1}"; do
    [ "$previous" = -B ] && word="$3"
    printf '%s\n' "$word"
    previous="$word"
  done
}

# programs_built FOLDER: the programs a configured Ninja build folder makes, one a line.
programs_built() {
  ninja -C "$1" -t targets all | sed -n 's/: CXX_EXECUTABLE_LINKER_.*//p'
}
