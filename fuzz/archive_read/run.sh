#!/bin/sh
# Runs the archive_read fuzz target for a fixed time, seeded from the shared RAR corpus when
# there is one (QUORRBAL_CORPUS_DIR, else ../shared/corpus beside the checkout) and, when the
# build has rartool, from small archives it writes of this checkout's text files (compressed,
# stored, audio mode, solid, encrypted with the password the target tries). Each input may
# allocate at most 64 MB: the reader's bound for an input of fuzzing size is a few MB.
# usage: fuzz/archive_read/run.sh <build-dir configured with QUORRBAL_FUZZ=ON and clang> <seconds>
set -e
build=$1
seconds=${2:-60}
fuzzer="$build/fuzz/archive_read/archive_read_fuzz"
[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer (configure with clang and -DQUORRBAL_FUZZ=ON)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
seeds="${QUORRBAL_CORPUS_DIR:-$root/../shared/corpus}/rar"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/found" "$work/written"
tool="$build/tools/rartool/rartool"
if [ -x "$tool" ]; then
  text="$root/layers.txt"
  "$tool" create "$work/written/lz.rar" "$text" >/dev/null
  "$tool" create "$work/written/stored.rar" --store "$text" >/dev/null
  "$tool" create "$work/written/audio.rar" --audio 2 --block 300 "$text" >/dev/null
  "$tool" create "$work/written/solid.rar" --solid -p m271k --block 200 "$text" "$root/fuzz/CMakeLists.txt" >/dev/null
fi
set -- "$work/found" "$work/written"
[ -d "$seeds" ] && set -- "$@" "$seeds/v13-20" "$seeds/malformed" "$seeds/refuse"
"$fuzzer" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 "$@"
