#!/bin/sh
# Runs xmtool over every XM file under a folder: each must be printed (exit 0) or refused
# cleanly (exit 1); anything else (a crash, a broken invariant, a sanitizer report) fails.
# usage: print_corpus.sh <xmtool> <folder>
# Sanitizers exit with 1 by default, which would read as a clean refusal: give them their own code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:exitcode=86"
tool=$1
folder=$2
[ -d "$folder" ] || { echo "no corpus at $folder"; exit 0; }
status=0
for file in $(find "$folder" -name '*.xm' | sort); do
  "$tool" "$file" >/dev/null 2>&1
  code=$?
  if [ "$code" -gt 1 ]; then
    echo "xmtool failed ($code) on $file"
    status=1
  fi
done
exit $status
