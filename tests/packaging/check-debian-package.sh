#!/usr/bin/env bash
# Builds the Debian source and binary packages from two copies of the source
# tree with dpkg-buildpackage (without running the tests inside), and checks
# them: the two builds, made in different folders, at different times, from
# files of different dates, with another umask, time zone and locale, give
# identical .deb files; the binary package holds both programs, the man
# pages, the sample work file as it is in the repository, the copyright file,
# the changelog, the desktop entry with its icon, the AppStream metainfo and
# the bash completion where bash-completion finds it; its dependencies keep
# the libraries loaded at run time optional; its programs are built with the
# distribution's hardening and without .comment; the source package holds
# the tree without its build folders. Then lintian, with every tag down to
# the pedantic and experimental ones, must find nothing on the .changes.
#
# Usage: check-debian-package.sh SOURCE_DIR OUTPUT_DIR
set -euo pipefail

source=$(realpath "$1")
out=$2
here=$(dirname "$(realpath "$0")")

fail() {
  echo "check-debian-package: $*" >&2
  exit 1
}

rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
# Temporary files in a folder of this check's own: lintian leaves its
# mldbm-elf-* files behind in the temporary folder.
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"

# build NAME DIR [ENV...]: dpkg-buildpackage in DIR, a copy of the tree, as
# README's Installing says but without running the tests; the packages land
# in DIR's parent.
build() {
  local name=$1 dir=$2
  shift 2
  (cd "$dir" && env "$@" DEB_BUILD_OPTIONS="nocheck parallel=${PIPTUB_PACKAGE_JOBS:-8}" \
    dpkg-buildpackage -us -uc --build-profiles=nocheck) >"$out/$name.log" 2>&1 ||
    { tail -n 40 "$out/$name.log" >&2; fail "dpkg-buildpackage failed in $dir (log: $out/$name.log)"; }
}

first=$out/first/piptub
second=$out/second/a/longer/path/piptub-1.0
"$source/scripts/copy-tree.sh" "$first"
"$source/scripts/copy-tree.sh" "$second"
# The second copy's files all dated now, the first's as in the checkout.
find "$second" -exec touch -h {} +
# The first has the build folders a checkout gets, which its source package
# must leave out.
mkdir -p "$first/build/src" "$first/build-asan"
echo leftover >"$first/build/src/piptub"
echo leftover >"$first/build-asan/CMakeCache.txt"
build first "$first" TZ=UTC LC_ALL=C.UTF-8
(umask 002 && build second "$second" TZ=Asia/Kolkata LC_ALL=C)

shopt -s nullglob
debs=("$out"/first/*.deb)
((${#debs[@]} >= 1)) || fail "the build made no .deb in $out/first"
for deb in "${debs[@]}"; do
  other=$(dirname "$second")/$(basename "$deb")
  [[ -f $other ]] || fail "the second build made no $(basename "$deb")"
  cmp -s "$deb" "$other" || {
    command -v diffoscope >/dev/null && diffoscope "$deb" "$other" >&2
    fail "$(basename "$deb") differs between two builds of the same tree"
  }
done

packages=("$out"/first/piptub_*.deb)
((${#packages[@]} == 1)) || fail "expected one piptub_*.deb in $out/first, found ${#packages[@]}"
deb=${packages[0]}
changes=("$out"/first/piptub_*.changes)
((${#changes[@]} == 1)) || fail "expected one piptub_*.changes in $out/first"
sources=("$out"/first/piptub_*.dsc)
((${#sources[@]} == 1)) || fail "no source package (.dsc) in $out/first"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == piptub ]] || fail "Package is '$(field Package)'"
depends=$(field Depends)
# The package names alone, one a line: versions and alternatives dropped.
depends_names=$(sed 's/([^)]*)//g; s/ //g' <<<"$depends" | tr ',|' '\n\n')
for library in libc6 libstdc++6 libncursesw6; do
  grep -qxF "$library" <<<"$depends_names" || fail "Depends lacks $library: $depends"
done
# Loaded only when printing, for the iCalendar options or for the sync, so
# recommended and never required.
for library in libcups2 libical3 libcurl4 libxml2; do
  [[ "$depends" != *"${library%[0-9]}"* ]] || fail "$library must not be a hard dependency: $depends"
  [[ "$(field Recommends)" == *"$library"* ]] || fail "Recommends lacks $library: $(field Recommends)"
done
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "Maintainer or Description missing"

# The terms of use forbid selling, which puts the package outside Debian's free area.
[[ "$(field Section)" == non-free/* ]] || fail "Section is '$(field Section)', not in non-free"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/piptub ./usr/bin/tub-info ./usr/share/man/man1/piptub.1.gz \
    ./usr/share/man/man1/tub-info.1.gz ./usr/share/piptub/JOB.DAT \
    ./usr/share/doc/piptub/copyright ./usr/share/doc/piptub/changelog.gz \
    ./usr/share/applications/piptub.desktop ./usr/share/icons/hicolor/scalable/apps/piptub.svg \
    ./usr/share/metainfo/invalid.piptub.piptub.metainfo.xml \
    ./usr/share/bash-completion/completions/piptub ./usr/share/bash-completion/completions/tub-info; do
  grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
# Owned by root, dated by the changelog: nothing of who built it, or when.
owners=$(awk '{ print $2 }' <<<"$contents" | sort -u)
[[ $owners == root/root ]] || fail "the package's files are owned by $owners"
date=$(date -u -d "$(dpkg-parsechangelog -l "$source/debian/changelog" -S Date)" '+%Y-%m-%d %H:%M')
dates=$(awk '{ print $4, $5 }' <<<"$contents" | sort -u)
[[ $dates == "$date" ]] || fail "the package's files are dated"$'\n'"$dates"$'\n'"not $date, the changelog's date"

# The source package: the tree with debian/, without build folders.
tarball=$(sed -n 's/^ [0-9a-f]\{32\} [0-9]* \(piptub_.*\.tar\.[a-z]*\)$/\1/p' "${sources[0]}")
[[ -n $tarball ]] || fail "the .dsc names no tarball"
listing=$(tar -tf "$out/first/$tarball")
grep -qx 'piptub/debian/rules' <<<"$listing" || fail "the source package lacks debian/rules"
! grep -Eq '^piptub/(build|build-[^/]*|obj-[^/]*)/' <<<"$listing" || fail "the source package holds build folders"

# The files themselves: the sample byte for byte (CR LF line ends kept), the
# man page still valid after compression, the programs executable.
root="$out/root"
dpkg-deb -x "$deb" "$root"
cmp "$source/demo/JOB.DAT" "$root/usr/share/piptub/JOB.DAT" || fail "JOB.DAT differs from demo/JOB.DAT"
warnings=$(zcat "$root/usr/share/man/man1/piptub.1.gz" | groff -man -ww -z 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "the packaged man page has warnings: $warnings"
[[ -x "$root/usr/bin/piptub" && -x "$root/usr/bin/tub-info" ]] || fail "the programs are not executable"

# The copyright file as it is in the repository, in the machine-readable format.
cmp "$source/debian/copyright" "$root/usr/share/doc/piptub/copyright" || fail "copyright differs from debian/copyright"
head -n1 "$root/usr/share/doc/piptub/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"

# The changelog's latest entry is this very package.
version=$(field Version)
entry=$(zcat "$root/usr/share/doc/piptub/changelog.gz" | head -n1)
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

# The menu's files as installed, also as AppStream reads an installed tree
# (the metainfo named by its id, the desktop entry it launches beside it),
# and completion as bash-completion finds an installed package's, run with
# the packaged programs.
"$here/check-desktop-files.sh" "$root/usr/share/applications/piptub.desktop" \
  "$root/usr/share/metainfo/invalid.piptub.piptub.metainfo.xml" "$root/usr/share/icons/hicolor/scalable/apps/piptub.svg" ||
  fail "the packaged desktop files fail their checks"
report=$(appstreamcli validate-tree --no-net --pedantic --no-color "$root" 2>&1) ||
  fail "appstreamcli validate-tree reports:"$'\n'"$report"
! grep -Eq '^ *[EW]:' <<<"$report" || fail "appstreamcli validate-tree warns:"$'\n'"$report"
"$here/check-bash-completion.sh" --data-dirs "$root/usr/share" "$root/usr/bin/piptub" "$root/usr/bin/tub-info" ||
  fail "the packaged bash completion fails its checks"

# Every tag lintian has, info, pedantic and experimental ones included, on
# the source and the binary packages. It warns on stderr when run as root;
# only its findings count.
findings=$(lintian --no-cfg --display-info --display-experimental --pedantic "${changes[0]}" 2>"$out/lintian.log") ||
  fail "lintian failed: $findings $(cat "$out/lintian.log")"
[[ -z "$findings" ]] || fail "lintian reports:"$'\n'"$findings"
# The two copies of the tree and their builds are large; the first
# build's packages and both logs stay.
rm -rf "$out/first/piptub" "$out/second/a" "$TMPDIR"
echo "check-debian-package: $(basename "$deb") is complete, the same in two builds, and lintian-clean"
