#!/usr/bin/env bash
# Every program answers --help with its usage on stdout and --version with its name and the
# project's version, both with exit 0, writing nothing where it runs (window_icon and
# picture_sheet once took --help for the name of the picture to write).
# Usage: programs_answer.sh <version> <row>...
#   a row is <name>:<path>, or <name>:<path>:help-only for a build tool without --version;
#   a path that is a .deb is unpacked first and the rest of the rows' paths are inside it.
# The name is the program's own: the usage line begins "usage: <name>".
set -u
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

root=
checked=0
for row in "$@"; do
  IFS=: read -r name path kind <<<"$row"
  if [[ "$path" == *.deb ]]; then
    [ -f "$path" ] || { echo "skipped: no $path (package_deb made none)"; exit 77; }
    root=$work/root
    dpkg-deb -x "$path" "$root" || { fail "dpkg-deb could not unpack $path"; break; }
    continue
  fi
  program=${root:+$root/}$path
  checked=$((checked + 1))
  [ -x "$program" ] || { fail "$program is not there"; continue; }
  output=$(cd "$work/run" && "$program" --help 2>&1)
  code=$?
  [ "$code" = 0 ] && grep -q "^usage: $name" <<<"$output" || fail "$path --help: exit $code, $(head -2 <<<"$output")"
  if [ "$kind" != help-only ]; then
    output=$(cd "$work/run" && "$program" --version 2>&1)
    code=$?
    [ "$code" = 0 ] && [ "$output" = "$name $version" ] || fail "$path --version: exit $code, '$output'"
  fi
  [ -z "$(ls -A "$work/run")" ] && continue
  fail "$path left files where it ran: $(ls -A "$work/run")"
  find "$work/run" -mindepth 1 -delete
done
[ "$failures" = 0 ] || exit 1
echo "$checked programs answer --help (and, but for build tools, --version) with exit 0"
