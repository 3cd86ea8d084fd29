#!/usr/bin/env bash
# Runs the random-key test of the whole program for as long as asked, seed
# after seed, in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). Stops at the first failing seed and names it, so the run can
# be repeated with PIPTUB_MONKEY_SEED=<seed> PIPTUB_MONKEY_SEEDS=1.
#
# Usage: scripts/monkey.sh [SECONDS [FIRST_SEED [KEYS_PER_SEED]]]
#        (defaults: 600 seconds, seed 1000, 200000 keys)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-600}
seed=${2:-1000}
keys=${3:-200000}

scripts/install-deps.sh --tests
generator=()
[[ -f build-asan/CMakeCache.txt ]] || generator=(-G Ninja)
# Without the distribution's fortified library calls, which the sanitizers
# would otherwise not see into, and with warnings left as warnings: under
# the sanitizers GCC 12 finds values "maybe uninitialized" inside the
# standard library's own std::function and std::regex code.
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIPTUB_BENCHMARKS=OFF \
  -DPIPTUB_DPKG_BUILDFLAGS=OFF -DPIPTUB_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" >/dev/null
cmake --build build-asan --target piptub_tests --parallel "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
deadline=$((SECONDS + seconds))
total=0
seeds=0
while ((SECONDS < deadline)); do
  if ! output=$(PIPTUB_MONKEY_SEED=$seed PIPTUB_MONKEY_SEEDS=1 PIPTUB_MONKEY_KEYS=$keys \
    build-asan/tests/piptub_tests --gtest_filter='Monkey.*' 2>&1); then
    printf '%s\n' "$output"
    echo "monkey: seed $seed failed after $seeds good seeds ($total keys)" >&2
    exit 1
  fi
  line=$(grep -m1 '^monkey seed' <<<"$output")
  echo "$line"
  total=$((total + $(sed -E 's/^monkey seed [0-9]+: ([0-9]+) keys.*/\1/' <<<"$line")))
  seeds=$((seeds + 1))
  seed=$((seed + 1))
done
echo "monkey: $seeds seeds, $total keys, no failure"
