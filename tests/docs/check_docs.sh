#!/bin/sh
# Every command in README.md, bench/README.md and docs/*.md runs as written.
#   check_docs.sh SOURCE_DIR BUILD_DIR           check
#   check_docs.sh --update SOURCE_DIR BUILD_DIR  rewrite the generated blocks instead
#
# Each fenced block names what it holds in its info string:
#   sh          commands run as one script (set -e) in a scratch folder that links the source
#               tree's folders, with build/ standing for BUILD_DIR; each block must exit 0
#   sh check    commands too long, recursive or heavy to run here: the block must parse, each
#               command must exist (a file of the tree, a program on PATH, a built program;
#               paths into other build folders are made by the lines above and not looked at),
#               a script or program of ours must answer --help and name there every --option
#               the line gives it, and cmake/ctest's --preset and -D names must exist
#   text, bat, ini, json
#               not commands of this machine (output, formats, a panel's Windows commands)
# A block without an info string fails, and so does an indented code block: every command says
# how it is checked.
#
# A line "<!-- generated: COMMAND -->" before a block makes the block COMMAND's output (run in
# the scratch folder, the source folder's path written as <source>); --update rewrites it.
# The README's links must lead to a file of the tree or a heading of the README.
set -u
case "${1:-}" in
  -h | --help) sed -n '2,/^set -u$/{/^set -u$/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
esac
update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 [--update] SOURCE_DIR BUILD_DIR" >&2
  exit 2
fi
src=$(cd "$1" && pwd) || exit 2
bld=$(cd "$2" && pwd) || exit 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sandbox=$work/sandbox
mkdir "$sandbox"
for entry in "$src"/* "$src"/.ci; do
  name=$(basename "$entry")
  case "$name" in build | build-*) continue ;; esac
  ln -s "$entry" "$sandbox/$name"
done
ln -s "$bld" "$sandbox/build"

failures=0
ran=0
checked=0
generated_blocks=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Splits a Markdown file into its fenced blocks: block N's body goes to $work/blocks/N, and one
# line "N<TAB>FILE<TAB>LINE<TAB>INFO<TAB>GENERATED-BY" to $work/index.
extract() {
  awk -v file="$1" -v out="$work/blocks" -v n="$2" '
    BEGIN { inside = 0; generated = "" }
    !inside && /^<!-- generated: .* -->[ \t]*$/ {
      generated = $0; sub(/^<!-- generated: /, "", generated); sub(/ -->[ \t]*$/, "", generated); next
    }
    !inside && /^```/ {
      info = $0; sub(/^```/, "", info); gsub(/^[ \t]+|[ \t]+$/, "", info)
      n++; inside = 1; body = out "/" n; printf "" > body
      printf "%d\t%s\t%d\t%s\t%s\n", n, file, NR, info, generated
      generated = ""; next
    }
    inside && /^```[ \t]*$/ { inside = 0; close(body); blank = 0; next }
    inside { print > body; next }
    blank && /^    / { n++; printf "%d\t%s\t%d\tINDENTED\t\n", n, file, NR; printf "" > (out "/" n) }
    /^[ \t]*$/ { blank = 1; next }
    { generated = ""; blank = 0 }
    END { if (inside) printf "%d\t%s\t%d\tUNCLOSED\t\n", n, file, NR }
  ' "$src/$1"
}

mkdir "$work/blocks"
: >"$work/index"
docs=$(cd "$src" && ls README.md bench/README.md docs/*.md 2>/dev/null)
count=0
for doc in $docs; do
  extract "$doc" "$count" >>"$work/index"
  count=$(tail -n 1 "$work/index" | cut -f1)
  [ -n "$count" ] || count=0
done

# The source folder as the docs write it.
placeholder() {
  awk -v from="$src" '{
    out = ""; line = $0
    while ((at = index(line, from)) > 0) { out = out substr(line, 1, at - 1) "<source>"; line = substr(line, at + length(from)) }
    print out line
  }'
}

# The words of a command line, without leading NAME=VALUE assignments.
command_words() {
  printf '%s\n' "$1" | awk '{ for (i = 1; i <= NF; i++) if ($i !~ /^[A-Za-z_][A-Za-z0-9_]*=/) break
                              for (; i <= NF; i++) print $i }'
}

known_presets=$(cd "$src" && cmake --list-presets=all 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p' | sort -u)

check_line() {  # where, line
  where=$1
  line=$2
  words=$(command_words "$line")
  program=$(printf '%s\n' "$words" | head -n 1)
  [ -n "$program" ] || return 0
  ours=""
  case "$program" in
    build/*) [ -x "$bld/${program#build/}" ] || { fail "$where: $program is not built"; return; }
             ours="$bld/${program#build/}" ;;
    build-*/*) return 0 ;;
    */*) [ -x "$src/$program" ] || { fail "$where: $program is not an executable file of the tree"; return; }
         ours="$src/$program" ;;
    *) command -v "$program" >/dev/null 2>&1 || { fail "$where: $program is not installed"; return; } ;;
  esac
  if [ -n "$ours" ]; then
    help=$(cd "$sandbox" && timeout 60 "$ours" --help 2>&1 </dev/null) || { fail "$where: $program --help fails"; return; }
    for option in $(printf '%s\n' "$words" | sed -n 's/^\(--[A-Za-z][A-Za-z0-9_-]*\).*/\1/p'); do
      printf '%s\n' "$help" | grep -q -e "$option\b" || fail "$where: $program has no option $option"
    done
  fi
  case "$program" in
    cmake | ctest)
      for preset in $(printf '%s\n' "$words" | awk 'p { print; p = 0 } /^--preset$/ { p = 1 } /^--preset=/ { sub(/^--preset=/, ""); print }'); do
        printf '%s\n' "$known_presets" | grep -qx "$preset" || fail "$where: no preset $preset"
      done
      for var in $(printf '%s\n' "$words" | sed -n 's/^-D\([A-Za-z_][A-Za-z0-9_]*\)=.*/\1/p'); do
        case "$var" in CMAKE_*) continue ;; esac
        grep -rqs -e "option($var " -e "set($var " --include=CMakeLists.txt --include='*.cmake' "$src" ||
          fail "$where: no CMake variable $var"
      done ;;
  esac
}

while IFS="$(printf '\t')" read -r n file lineno info generated; do
  where="$file:$lineno"
  body=$work/blocks/$n
  if [ -n "$generated" ]; then
    if ! (cd "$sandbox" && timeout 60 sh -c "$generated") >"$work/generated" 2>&1 </dev/null; then
      fail "$where: '$generated' fails"
      continue
    fi
    generated_blocks=$((generated_blocks + 1))
    placeholder <"$work/generated" >"$work/expected"
    if ! cmp -s "$work/expected" "$body"; then
      if [ "$update" -eq 1 ]; then
        awk -v at="$lineno" -v new="$work/expected" '
          NR == at { print; while ((getline l < new) > 0) print l; skip = 1; next }
          skip && /^```[ \t]*$/ { skip = 0 }
          !skip { print }' "$src/$file" >"$work/rewritten" && cat "$work/rewritten" >"$src/$file"
        echo "updated: $where from '$generated'"
        # Line numbers of later blocks in the file moved: check again after an update.
        exec sh "$0" --update "$src" "$bld"
      fi
      fail "$where: the block is not the output of '$generated' (run tests/docs/check_docs.sh --update . build):"
      diff "$body" "$work/expected" | head -n 20
    fi
    continue
  fi
  case "$info" in
    sh)
      ran=$((ran + 1))
      if ! (cd "$sandbox" && timeout 300 sh -e "$body") >"$work/out" 2>&1 </dev/null; then
        fail "$where: the commands fail:"
        sed 's/^/    /' "$body"
        tail -n 20 "$work/out"
      fi ;;
    "sh check")
      checked=$((checked + 1))
      sh -n "$body" 2>"$work/out" || { fail "$where: does not parse: $(cat "$work/out")"; continue; }
      # Lines continued with a backslash are one command; "&&" and ";" separate commands.
      awk '{ if (sub(/\\$/, "")) { acc = acc $0 " "; next } print acc $0; acc = "" }' "$body" |
        sed 's/&&/\n/g; s/;/\n/g' | sed 's/^[ \t]*//' | grep -v '^#' | grep -v '^$' >"$work/lines"
      while IFS= read -r command; do
        check_line "$where" "$command"
      done <"$work/lines" ;;
    text | bat | ini | json) ;;
    UNCLOSED) fail "$where: a block is not closed" ;;
    INDENTED) fail "$where: an indented code block; fence it with an info string" ;;
    "") fail "$where: a block without an info string (sh, sh check, text, bat, ini or json)" ;;
    *) fail "$where: unknown info string '$info'" ;;
  esac
done <"$work/index"

# The README's links, a newcomer's way to everything else, lead to a file or a heading of its own.
headings=$(sed -n 's/^#\{1,6\} //p' "$src/README.md" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g')
for target in $(grep -o '](\([^)]*\))' "$src/README.md" | sed 's/^](//; s/)$//'); do
  case "$target" in
    http://* | https://*) ;;
    \#*) printf '%s\n' "$headings" | grep -qx "${target#\#}" || fail "README.md: no heading for the link $target" ;;
    *) [ -e "$src/${target%%#*}" ] || fail "README.md: the link $target leads nowhere" ;;
  esac
done

blocks=$(wc -l <"$work/index")
if [ "$failures" -ne 0 ]; then
  echo "$failures of the docs' commands fail ($blocks blocks)"
  exit 1
fi
echo "all $blocks blocks of $(echo $docs | wc -w) files hold: $ran run, $checked checked, $generated_blocks generated"
