#!/bin/sh
# Runs the s3m_inspect fuzz target for a fixed time, seeded from the shared S3M corpus when there
# is one (QUORRBAL_CORPUS_DIR, else ../shared/corpus beside the checkout). The inspector's
# allocations are bounded by the file (at most 511 blocks of at most 64 KB); 64 MB is plenty.
# usage: fuzz/s3m_inspect/run.sh <build-dir configured with QUORRBAL_FUZZ=ON and clang> <seconds>
set -e
build=$1
seconds=${2:-60}
fuzzer="$build/fuzz/s3m_inspect/s3m_inspect_fuzz"
[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer (configure with clang and -DQUORRBAL_FUZZ=ON)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
seeds="${QUORRBAL_CORPUS_DIR:-$here/../../../shared/corpus}/s3m"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -- "$work"
[ -d "$seeds" ] && set -- "$@" "$seeds"
"$fuzzer" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=10 \
  -print_final_stats=1 "$@"
