#!/usr/bin/env bash
# Configures the build the README gives for installing without a package
# (Release, tests and benchmarks off) in a folder of its own, with GoogleTest and Google
# Benchmark hidden from CMake, and checks its compile commands: a packager
# needs neither library, warnings do not stop the package build, and the
# distribution's hardening flags are there.
#
# Usage: check-package-configure.sh SOURCE_DIR OUTPUT_DIR GENERATOR
set -euo pipefail

source=$1
out=$2
generator=$3

fail() {
  echo "check-package-configure: $*" >&2
  exit 1
}

rm -rf "$out"
cmake -S "$source" -B "$out" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
  -DPIPTUB_TESTS=OFF -DPIPTUB_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$out.log" 2>&1 ||
  { cat "$out.log" >&2; fail "configuring without the test libraries failed"; }

commands="$out/compile_commands.json"
[[ -s "$commands" ]] || fail "no compile commands in $out"
# -Werror=format-security belongs to the hardening; a bare -Werror must not be there.
! grep -Eq -- '-Werror( |")' "$commands" || fail "the build without tests treats warnings as errors"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -O3; do
  grep -qF -- "$flag" "$commands" || fail "the build without tests does not compile with $flag"
done
grep -q 'gtest\|benchmark' "$commands" && fail "the build without tests compiles tests or benchmarks"
echo "check-package-configure: the build without tests configures without GoogleTest and Google Benchmark"
