#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree into a folder of
# its own and checks what it holds: both programs, the man pages, the sample
# work file as it is in the repository, the copyright file and the changelog,
# dependencies that keep libcups optional, and programs built with the
# distribution's hardening and without .comment. Then lintian must find
# nothing to report.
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
for library in libcurl libxml2; do
  [[ "$depends" != *$library* ]] || fail "$library must not be a hard dependency: $depends"
  [[ "$(field Recommends)" == *$library* ]] || fail "Recommends lacks $library: $(field Recommends)"
done
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "Maintainer or Description missing"

# The terms of use forbid selling, which puts the package outside Debian's free area.
[[ "$(field Section)" == non-free/* ]] || fail "Section is '$(field Section)', not in non-free"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/piptub ./usr/bin/tub-info ./usr/share/man/man1/piptub.1.gz \
    ./usr/share/man/man1/tub-info.1.gz ./usr/share/piptub/JOB.DAT \
    ./usr/share/doc/piptub/copyright ./usr/share/doc/piptub/changelog.Debian.gz \
    ./usr/share/lintian/overrides/piptub; do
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

# The copyright file as it is in the repository, in the machine-readable format.
cmp "$source/packaging/copyright" "$root/usr/share/doc/piptub/copyright" || fail "copyright differs from packaging/copyright"
head -n1 "$root/usr/share/doc/piptub/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"

# The changelog's latest entry is this very package.
version=$(field Version)
entry=$(zcat "$root/usr/share/doc/piptub/changelog.Debian.gz" | head -n1)
[[ "$entry" == "piptub ($version) "* ]] || fail "the changelog's latest entry is '$entry', not version $version"

# Hardening, as the binaries show it: full RELRO (a GNU_RELRO segment and
# immediate binding), the stack protector and fortified library calls, and
# no .comment section.
for program in piptub tub-info; do
  binary="$root/usr/bin/$program"
  readelf -l -W "$binary" | grep -q GNU_RELRO || fail "$program has no GNU_RELRO segment"
  readelf -d -W "$binary" | grep -Eq 'FLAGS.*\bBIND_NOW\b|FLAGS_1.*\bNOW\b' || fail "$program is not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program is not built with the stack protector"
  grep -Eq '__[a-z]+_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
    fail "$program calls no fortified functions (-D_FORTIFY_SOURCE)"
  ! readelf -S -W "$binary" | grep -qF ' .comment ' || fail "$program still has a .comment section"
done

# Every tag lintian has, down to the pedantic and experimental ones. It
# warns on stderr when run as root; only its findings count.
findings=$(lintian --no-cfg --info --display-experimental --pedantic "$deb" 2>"$out/lintian.log") ||
  fail "lintian failed: $findings $(cat "$out/lintian.log")"
[[ -z "$findings" ]] || fail "lintian reports:"$'\n'"$findings"
echo "check-debian-package: $(basename "$deb") is complete"
