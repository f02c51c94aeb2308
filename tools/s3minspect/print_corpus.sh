#!/bin/sh
# Runs s3minspect over every file under a folder (anything may be dropped on the game): the S3M
# songs and test modules must be taken (exit 0), the broken S3M files taken or refused cleanly
# (exit 1), every other file refused cleanly. Anything else (a crash, a sanitizer report) fails.
# usage: print_corpus.sh <s3minspect> <folder>
# Sanitizers exit with 1 by default, which would read as a clean refusal: give them their own code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:exitcode=86"
tool=$1
folder=$2
[ -d "$folder" ] || { echo "no corpus at $folder"; exit 0; }
status=0
find "$folder" -type f | sort > "${TMPDIR:-/tmp}/s3minspect_files.$$"
while IFS= read -r file; do
  "$tool" "$file" >/dev/null 2>&1
  code=$?
  case "$file" in
    */s3m/songs/*|*/s3m/tests/*) want=0 ;;
    */s3m/*) want=$code ;;
    *) want=1 ;;
  esac
  if [ "$code" -gt 1 ] || [ "$code" != "$want" ]; then
    echo "s3minspect gave $code on $file"
    status=1
  fi
done < "${TMPDIR:-/tmp}/s3minspect_files.$$"
rm -f "${TMPDIR:-/tmp}/s3minspect_files.$$"
exit $status
