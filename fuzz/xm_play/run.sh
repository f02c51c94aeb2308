#!/bin/sh
# Runs the xm_play fuzz target (load, play, mix) for a fixed time, seeded from the shared XM corpus when there
# is one (QUORRBAL_CORPUS_DIR, else ../shared/corpus beside the checkout). Each input may
# allocate at most 64 MB: well above the loader's bound for a module of fuzzing size.
# usage: fuzz/xm_play/run.sh <build-dir configured with QUORRBAL_FUZZ=ON and clang> <seconds>
set -e
build=$1
seconds=${2:-60}
fuzzer="$build/fuzz/xm_play/xm_play_fuzz"
[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer (configure with clang and -DQUORRBAL_FUZZ=ON)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
seeds="${QUORRBAL_CORPUS_DIR:-$here/../../../shared/corpus}/xm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -- "$work"
[ -d "$seeds" ] && set -- "$@" "$seeds"
"$fuzzer" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 "$@"
