#!/usr/bin/env bash
# The manual pages render without a warning (MANWIDTH=80 man --warnings -l), and each page
# documents exactly the options that its program's --help lists: an option added to a program
# fails this check until its page has it, and the message says which page lacks what.
# An option is a word that starts with - or -- and a letter, after a space, "[", "(", "|" or
# ",", in the program's --help and in the SYNOPSIS and OPTIONS of the page as man renders it
# (its examples may show other programs' options).
# Usage: man_pages_check.sh <folder of pages> <page>=<program>...   (e.g. xmtool.1=/path/xmtool)
# Exit 77: man is not installed (skipped).
set -u
pages=$1
shift
command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
options() { grep -oE '(^|[][ (|,])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u; }

for pair in "$@"; do
  page=${pair%%=*}
  program=${pair#*=}
  name=$(basename "$program")
  warnings=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$pages/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
  in_page=$(LC_ALL=C MANWIDTH=80 man -l "$pages/$page" 2>/dev/null | col -b |
    awk '/^[A-Z]/ { keep = ($0 == "SYNOPSIS" || $0 == "OPTIONS") } keep' | options)
  in_help=$("$program" --help | options)
  lacking=$(comm -13 <(echo "$in_page") <(echo "$in_help") | tr '\n' ' ')
  extra=$(comm -23 <(echo "$in_page") <(echo "$in_help") | tr '\n' ' ')
  [ -z "$lacking" ] || fail "$page lacks $lacking(listed by $name --help)"
  [ -z "$extra" ] || fail "$page documents $extra(not listed by $name --help)"
  [ -z "$lacking$extra" ] && echo "$page: $(echo $in_page)"
done
[ "$failures" = 0 ] || exit 1
echo "$# manual pages render without warnings and match their programs' --help"
