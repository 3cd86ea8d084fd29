#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks) into build/ and runs every
# test. Exits non-zero when a build step or a test fails.
#
# Usage: scripts/test.sh   (from anywhere; paths are taken from the repository)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh --tests --package

jobs=$(nproc 2>/dev/null || echo 2)

generator=()
if [[ ! -f build/CMakeCache.txt ]]; then
  generator=(-G Ninja)
fi

cmake -S . -B build "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPIPTUB_TESTS=ON \
  -DPIPTUB_BENCHMARKS=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"
