#!/usr/bin/env bash
# Builds one libFuzzer target with ASan and UBSan into build-fuzz/ and runs
# it, starting from the seed corpus kept beside its source. New inputs go to
# build-fuzz/corpus/TARGET (with FUZZ_JOBS, the jobs' logs to
# build-fuzz/logs/TARGET); a crash, leak, timeout or sanitizer finding stops
# the run, leaves the input in build-fuzz/artifacts/ and fails the script.
#
# Usage: scripts/fuzz.sh TARGET [RUNS]   run RUNS inputs (default 10000000)
#        scripts/fuzz.sh --merge TARGET   minimise the kept seed corpus with
#                                         what the runs found, in place
# TARGET: record-reader or key-decoder.
# FUZZ_JOBS=N runs N processes side by side (default 1), each of RUNS inputs,
# sharing the one corpus folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

usage() {
  echo "usage: scripts/fuzz.sh TARGET [RUNS] | scripts/fuzz.sh --merge TARGET" >&2
  echo "       TARGET is record-reader or key-decoder" >&2
  exit 2
}

merge=0
if [[ "${1:-}" == "--merge" ]]; then
  merge=1
  shift
fi
(($# >= 1 && $# <= 2)) || usage
target=$1
runs=${2:-10000000}
jobs=${FUZZ_JOBS:-1}
[[ "$runs" =~ ^[0-9]+$ && "$jobs" =~ ^[1-9][0-9]*$ ]] || usage

# What each target reads and the longest input worth trying: a work file
# record is a few hundred bytes, a burst of keys a few dozen.
case "$target" in
  record-reader)
    seeds=tests/console/files/record-reader-corpus
    max_len=65536
    ;;
  key-decoder)
    seeds=tests/console/terminal/key-decoder-corpus
    max_len=4096
    ;;
  *) usage ;;
esac
seeds=$root/$seeds
binary=$root/build-fuzz/$target-fuzzer
corpus=$root/build-fuzz/corpus/$target
artifacts=$root/build-fuzz/artifacts

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; install the Debian packages clang and libclang-rt-14-dev" >&2
  exit 1
fi

generator=()
if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  generator=(-G Ninja)
fi
cmake -S . -B build-fuzz "${generator[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIPTUB_FUZZERS=ON -DPIPTUB_TESTS=OFF -DPIPTUB_BENCHMARKS=OFF -DPIPTUB_DPKG_BUILDFLAGS=OFF >/dev/null
cmake --build build-fuzz --target "$target-fuzzer"
mkdir -p "$corpus" "$artifacts"

if ((merge)); then
  # A fresh folder receives the smallest set of inputs that reaches every
  # code edge the seeds and the runs' corpus reach; it then replaces the
  # seeds. Edges only, not how often each is taken (-use_counters=0): that
  # keeps the kept corpus to a few dozen kilobytes, and a run finds the
  # counts again within seconds.
  fresh=$(mktemp -d "$root/build-fuzz/merge.XXXXXX")
  trap 'rm -rf "$fresh"' EXIT
  "$binary" -merge=1 -use_counters=0 -max_len="$max_len" "$fresh" "$seeds" "$corpus"
  rm -f "$seeds"/*
  cp "$fresh"/* "$seeds"/
  echo "fuzz: $seeds now holds $(find "$seeds" -type f | wc -l) inputs" >&2
  exit 0
fi

options=(-runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048
  -artifact_prefix="$artifacts/$target-" -print_final_stats=1)
if ((jobs > 1)); then
  options+=(-jobs="$jobs" -workers="$jobs")
fi
# With several jobs libFuzzer writes a fuzz-N.log per job into the current
# folder: one folder per target keeps the logs of two targets apart.
mkdir -p "build-fuzz/logs/$target"
cd "build-fuzz/logs/$target"
exec "$binary" "${options[@]}" "$corpus" "$seeds"
