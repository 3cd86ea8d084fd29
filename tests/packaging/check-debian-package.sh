#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree into a folder of
# its own and checks what it holds: both programs, the man pages, the sample
# work file as it is in the repository, and dependencies that keep libcups
# optional.
#
# Usage: check-debian-package.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
set -euo pipefail

build=$1
out=$2
source=$3

fail() {
  echo "check-debian-package: $*" >&2
  exit 1
}

rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack failed"; }

shopt -s nullglob
packages=("$out"/piptub_*.deb)
((${#packages[@]} == 1)) || fail "expected one piptub_*.deb in $out, found ${#packages[@]}"
deb=${packages[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == piptub ]] || fail "Package is '$(field Package)'"
depends=$(field Depends)
# The package names alone, one a line: versions and alternatives dropped.
depends_names=$(sed 's/([^)]*)//g; s/ //g' <<<"$depends" | tr ',|' '\n\n')
for library in libc6 libstdc++6 libncursesw6; do
  grep -qxF "$library" <<<"$depends_names" || fail "Depends lacks $library: $depends"
done
[[ "$depends" != *cups* ]] || fail "libcups must not be a hard dependency: $depends"
[[ "$(field Recommends)" == *libcups2* ]] || fail "Recommends lacks libcups2: $(field Recommends)"
[[ "$depends" != *libical* ]] || fail "libical must not be a hard dependency: $depends"
[[ "$(field Recommends)" == *libical3* ]] || fail "Recommends lacks libical3: $(field Recommends)"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "Maintainer or Description missing"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/piptub ./usr/bin/tub-info ./usr/share/man/man1/piptub.1.gz \
    ./usr/share/man/man1/tub-info.1.gz ./usr/share/piptub/JOB.DAT; do
  grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done

# The files themselves: the sample byte for byte (CR LF line ends kept), the
# man page still valid after compression, the programs executable.
root="$out/root"
dpkg-deb -x "$deb" "$root"
cmp "$source/demo/JOB.DAT" "$root/usr/share/piptub/JOB.DAT" || fail "JOB.DAT differs from demo/JOB.DAT"
warnings=$(zcat "$root/usr/share/man/man1/piptub.1.gz" | groff -man -ww -z 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "the packaged man page has warnings: $warnings"
[[ -x "$root/usr/bin/piptub" && -x "$root/usr/bin/tub-info" ]] || fail "the programs are not executable"
echo "check-debian-package: $(basename "$deb") is complete"
