#!/bin/sh
# Runs one fuzz target for a fixed time, seeded from its part of the shared corpus when there is
# one (QUORRBAL_CORPUS_DIR, else ../shared/corpus beside the checkout). Each input may allocate
# at most 64 MB: well above what any parser holds for an input of fuzzing size (the loader's
# bound for a module, the inspector's 511 blocks of at most 64 KB, the reader's few MB).
# archive_read is also seeded, when the build has rartool, with small archives written of this
# checkout's text files (compressed, stored, audio mode, solid, encrypted with the password the
# target tries), and with the corpus's volume sets, each glued into one file.
# usage: fuzz/run.sh <target> <build-dir configured with QUORRBAL_FUZZ=ON and clang> <seconds>
set -e
target=$1
build=$2
seconds=${3:-60}
fuzzer="$build/fuzz/$target/${target}_fuzz"
[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer (configure with clang and -DQUORRBAL_FUZZ=ON)"; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="${QUORRBAL_CORPUS_DIR:-$root/../shared/corpus}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/found"
set -- "$work/found"
case $target in
  xm_load | xm_play) [ -d "$corpus/xm" ] && set -- "$@" "$corpus/xm" ;;
  s3m_inspect) [ -d "$corpus/s3m" ] && set -- "$@" "$corpus/s3m" ;;
  archive_read)
    tool="$build/tools/rartool/rartool"
    if [ -x "$tool" ]; then
      mkdir -p "$work/written"
      text="$root/layers.txt"
      "$tool" create "$work/written/lz.rar" "$text" >/dev/null
      "$tool" create "$work/written/stored.rar" --store "$text" >/dev/null
      "$tool" create "$work/written/audio.rar" --audio 2 --block 300 "$text" >/dev/null
      "$tool" create "$work/written/solid.rar" --solid -p m271k --block 200 "$text" "$root/fuzz/CMakeLists.txt" >/dev/null
      set -- "$@" "$work/written"
    fi
    if [ -d "$corpus/rar" ]; then
      # Each volume set glued into one input: the target cuts it into volumes again.
      mkdir -p "$work/glued"
      for set in "$corpus"/rar/v13-20-volumes/*/; do
        # shellcheck disable=SC2046 # the volumes' names have no spaces
        cat $(ls "$set"*.rar | sort) $(ls "$set"*.r[0-9][0-9] 2>/dev/null | sort) > "$work/glued/$(basename "$set").rar"
      done
      set -- "$@" "$work/glued" "$corpus/rar/v13-20" "$corpus/rar/malformed" "$corpus/rar/refuse"
    fi
    ;;
  *) echo "no seeds known for $target" >&2 ;;
esac
"$fuzzer" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 "$@"
