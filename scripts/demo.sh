#!/usr/bin/env bash
# Builds piptub into build/ and runs it in build/demo/, a folder that holds a
# copy of the sample work file demo/JOB.DAT. The copy is made only when the
# folder has none, so what you change in the demo stays there between runs
# and the sample itself is never modified. Delete build/demo/ to start over.
#
# Usage: scripts/demo.sh   (in a terminal of at least 80x25)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [[ ! -t 0 || ! -t 1 ]]; then
  echo "demo: piptub is a full-screen program; run this in a terminal." >&2
  exit 1
fi

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# A new build folder is made without the tests and benchmarks, whose
# libraries only scripts/test.sh installs; one made by it keeps them. The
# programs are compiled as scripts/test.sh compiles them, warnings stopping
# the build, so that the test command run afterwards in the same folder
# builds only the tests and benchmarks, not the programs once more.
settings=()
if [[ ! -f build/CMakeCache.txt ]]; then
  settings=(-G Ninja -DPIPTUB_TESTS=OFF -DPIPTUB_BENCHMARKS=OFF -DPIPTUB_WERROR=ON)
fi

cmake -S . -B build "${settings[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$jobs" --target piptub tub-info

mkdir -p build/demo
if [[ ! -e build/demo/JOB.DAT ]]; then
  cp demo/JOB.DAT build/demo/JOB.DAT
fi

cd build/demo
exec "$root/build/src/piptub"
