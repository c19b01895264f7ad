#!/bin/bash
# Installs the build into a scratch prefix and validates the desktop entry, the AppStream metadata and the
# icons; then builds the Debian package, unpacks it, checks that the modules the program loads on first use
# are found from the unpacked program's folder (MODULE_PROBE copied beside it) and starts the unpacked
# program with a fresh home, which must show the first-run wizard (tests/first_start.sh).
set -u

source_dir=$(readlink -f "${1:?usage: install_package.sh SOURCE_DIR BUILD_DIR APP_ID MODULE_PROBE}")
build_dir=$(readlink -f "${2:?}")
app_id=${3:?}
module_probe=$(readlink -f "${4:?usage: install_package.sh SOURCE_DIR BUILD_DIR APP_ID MODULE_PROBE}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Installed files ------------------------------------------------------------------------------------------
prefix="$work/prefix"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
for path in "$prefix/bin/kuvelta-veresiye" "$desktop" "$metainfo" \
    "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [ -f "$path" ] || fail "not installed: ${path#"$prefix"/}"
done
[ -x "$prefix/bin/kuvelta-veresiye" ] || fail "the installed program is not executable"

for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    description=$(file -b "$png" 2>&1)
    case "$description" in
    "PNG image data, $size x $size,"*) ;;
    *) fail "icon ${size}x${size}: $description" ;;
    esac
done

desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the icon $app_id"
grep -qx "Categories=Office;Finance;" "$desktop" || fail "the desktop entry is not in Office and Finance"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the metadata launches.
appstreamcli validate-tree --no-net "$prefix" >"$work/tree.log" 2>&1 || {
    cat "$work/tree.log" >&2
    fail "appstreamcli validate-tree"
}
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metadata has another id"
grep -q '<release version="2.0.0"' "$metainfo" || fail "the metadata has no release 2.0.0"
grep -q '<summary xml:lang="tr">' "$metainfo" || fail "no Turkish summary"
grep -q '<p xml:lang="tr">' "$metainfo" || fail "no Turkish description"
# The screenshot is the README's.
shot=$(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo")
shot_name=${shot##*/}
[ -f "$source_dir/docs/$shot_name" ] || fail "screenshot $shot_name is not in docs/"
grep -q "(docs/$shot_name)" "$source_dir/README.md" || fail "the README does not show $shot_name"

# The package ----------------------------------------------------------------------------------------------
if ! (cd "$build_dir" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    echo "FAIL: cpack made no .deb" >&2
    exit 1
fi
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "kuvelta-veresiye" ] || fail "package name $(field Package)"
[ "$(field Version)" = "2.0.0" ] || fail "package version $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
# Computed from the binary by dpkg-shlibdeps, not written by hand: every library the program links is there,
# each with the lowest version whose symbols it uses.
depends=$(field Depends)
for library in libqt6widgets6 libsqlite3-0 libc6 libcurl4 "libxlsxwriter[0-9]+"; do
    echo "$depends" | grep -Eq "(^|, )$library \\(>= [^)]+\\)" || fail "Depends lacks a bounded $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
for path in usr/bin/kuvelta-veresiye "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    usr/share/doc/kuvelta-veresiye/copyright; do
    [ -f "$root/$path" ] || fail "the package lacks /$path"
done
if ldd "$root/usr/bin/kuvelta-veresiye" | grep -q "not found"; then
    fail "the unpacked program misses libraries: $(ldd "$root/usr/bin/kuvelta-veresiye" | grep 'not found')"
fi
# libcurl, libxlsxwriter and Qt Charts are the modules', loaded on first use: not mapped at start, found
# beside the program.
if ldd "$root/usr/bin/kuvelta-veresiye" | grep -Eq "libcurl|libxlsxwriter|libQt6Charts"; then
    fail "the program links what its modules load: $(ldd "$root/usr/bin/kuvelta-veresiye" | grep -E 'libcurl|libxlsxwriter|libQt6Charts')"
fi
cp "$module_probe" "$root/usr/bin/module_probe"
if ! probe=$("$root/usr/bin/module_probe" 2>&1); then
    fail "the unpacked program would not find its modules: $probe"
fi
rm -f "$root/usr/bin/module_probe"

# The hardening of an optimised build, on the packaged (stripped) binary.
program="$root/usr/bin/kuvelta-veresiye"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
if [ "$build_type" != "Debug" ]; then
    readelf -h "$program" | grep -Eq 'Type: +DYN' || fail "not a position-independent executable"
    readelf -d "$program" | grep -Eq 'FLAGS_1.*PIE' || fail "no PIE flag in the dynamic section"
    readelf -lW "$program" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
    readelf -d "$program" | grep -Eq '\(BIND_NOW\)|FLAGS.*\bNOW\b' || fail "RELRO is not full: no BIND_NOW"
    symbols=$(readelf --dyn-syms -W "$program")
    echo "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protector (__stack_chk_fail)"
    # As hardening-check judges it: libc calls that have a checked form, but none of them checked.
    if ! echo "$symbols" | grep -Eq ' __[a-z0-9_]+_chk@' &&
        echo "$symbols" | grep -Eq ' (mem(cpy|move|set)|st[rp]n?cpy|strn?cat|v?s?n?printf|v?fprintf|read|fgets|realpath|getcwd)@'; then
        fail "no fortified libc call (__*_chk) beside unchecked ones: built without _FORTIFY_SOURCE?"
    fi
    if readelf -lW "$program" | grep 'GNU_STACK' | grep -q 'RWE'; then fail "executable stack"; fi
    if command -v hardening-check >/dev/null 2>&1; then
        hardening-check "$program" || fail "hardening-check"
    fi
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
bash "$source_dir/tests/first_start.sh" "$root/usr/bin/kuvelta-veresiye" || exit 1
echo "PASS: installed files valid; the package unpacks and its program shows the first-run wizard"
