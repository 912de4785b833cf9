#!/usr/bin/env bash
# Builds the Debian package from a built build folder and checks it the way a
# desktop and a Debian system read it:
#   - the desktop entry (desktop-file-validate) and the AppStream metadata
#     (appstreamcli validate --no-net), the theme icon at every size the menu
#     asks for, a manual page for every program;
#   - lintian finds no error (its warnings are printed);
#   - the package holds exactly the files that `cmake --install` puts down;
#   - its dependencies come from the libraries the programs link;
#   - it installs into an empty scratch root (dpkg --root), where the
#     installed programs answer --version, and purging it
#     there leaves no file; apt can meet its dependencies on this system.
#
#   packaging/check-package.sh [build-folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg looks for ldconfig and start-stop-daemon on PATH, and a user's PATH on
# Debian has no sbin folder.
for folder in /usr/sbin /sbin; do
    [[ ":$PATH:" == *":$folder:"* ]] || PATH="$PATH:$folder"
done
export PATH

build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# Theme icon sizes a desktop menu asks for.
icon_sizes=(16 32 48 64 128)

echo "check-package: building the package"
if ! (cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$work"/deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "check-package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

# --- the package holds exactly what is installed ------------------------------
(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\.||' | LC_ALL=C sort) >"$work/installed"
dpkg-deb -c "$deb" | awk '$1 ~ /^[-l]/ { print $6 }' | sed 's|^\.||' | LC_ALL=C sort >"$work/packaged"
if ! diff -u "$work/installed" "$work/packaged" >"$work/contents.diff"; then
    cat "$work/contents.diff" >&2
    fail "the package's files differ from what cmake --install puts down (- installed, + packaged)"
fi

# --- control fields -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13's 64-bit time_t transition renamed some of them with a "t64" suffix
# (libqt6core6t64).
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6; do
    grep -qx -e "$library" -e "${library}t64" <<<"$depended" ||
        fail "Depends lacks $library (shlibdeps did not run?): $depends"
done
grep -qx "$(field Section)" /usr/share/lintian/data/fields/archive-sections ||
    fail "Section '$(field Section)' is not a section of the Debian archive"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(dpkg-deb -I "$deb" | sed -n '/^ Description:/,$p' | sed -n 2p)" ] || fail "no long description"
for script in preinst postinst prerm postrm; do
    ! dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 || fail "the package has a $script script"
done

# --- desktop entry, metadata, icons, manual pages -----------------------------
desktops=("$stage"/usr/share/applications/*.desktop)
[ ${#desktops[@]} -eq 1 ] && [ -f "${desktops[0]}" ] || fail "expected one desktop entry"
desktop=${desktops[0]}
desktop-file-validate "$desktop" || fail "desktop-file-validate: $(basename "$desktop")"
entry() { sed -n "s/^$1=//p" "$desktop"; }
for key in Name 'Name\[zh_CN\]' Comment Categories Icon Exec; do
    [ -n "$(entry "$key")" ] || fail "the desktop entry has no $key"
done
[ "$(entry Terminal)" = false ] || fail "the desktop entry lacks Terminal=false"
[ -x "$stage/usr/bin/$(entry Exec | cut -d' ' -f1)" ] || fail "Exec=$(entry Exec) is not installed"
for size in "${icon_sizes[@]}"; do
    [ -f "$stage/usr/share/icons/hicolor/${size}x${size}/apps/$(entry Icon).png" ] ||
        fail "no ${size}x${size} theme icon $(entry Icon)"
done

metainfos=("$stage"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 1 ] && [ -f "${metainfos[0]}" ] || fail "expected one metainfo file"
# AppStream 1.0 (Debian 13) fails a component that names no homepage; this tool
# has no public one to name. Older versions know no such check, nor its tag.
validate=(appstreamcli validate --no-net)
if dpkg --compare-versions "$(appstreamcli --version | sed -n 's/^AppStream version: //p')" ge 1.0; then
    validate+=(--override=url-homepage-missing=info)
fi
"${validate[@]}" "${metainfos[0]}" || fail "appstreamcli validate: $(basename "${metainfos[0]}")"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "${metainfos[0]}" ||
    fail "the metadata does not launch $(basename "$desktop")"

for program in "$stage"/usr/bin/*; do
    [ -f "$stage/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
    grep -q "<binary>$(basename "$program")</binary>" "${metainfos[0]}" ||
        fail "the metadata does not provide $(basename "$program")"
done
for page in "$stage"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# --- lintian ------------------------------------------------------------------
echo "check-package: lintian"
# A package built here closes no bug of Debian's archive: that tag says only
# that this is no upload to it.
lintian_args=(--fail-on error --tag-display-limit 0 --suppress-tags initial-upload-closes-no-bugs)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" || fail "lintian reports errors"

# --- install into a scratch root and run it -----------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
"${as_root[@]}" dpkg --root="$root" --log=/dev/null --force-depends --force-not-root \
    --install "$deb" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg --root could not install the package"
}
upstream=$(field Version)
upstream=${upstream%-*}
for path in "$root"/usr/bin/*; do
    program=$(basename "$path")
    version=$(QT_QPA_PLATFORM=offscreen timeout 20 "$path" --version) ||
        fail "the installed $program --version failed or did not end"
    # The first line names the version; qln72t's next ones the holder and the licence.
    version=$(head -n 1 <<<"$version")
    [ "$version" = "$program $upstream" ] || fail "$program --version says '$version', the package is $upstream"
    echo "check-package: installed in a scratch root, $program --version: $version"
done
# Removing it leaves nothing behind.
"${as_root[@]}" dpkg --root="$root" --log=/dev/null --force-not-root --purge "$(field Package)" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg --root could not purge the package"
}
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
[ -z "$left" ] || fail "purging the package left: $left"

# Its dependencies, as the package states them, can be met on this system.
apt-get --simulate install "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt cannot meet the package's dependencies: $depends"
}
echo "check-package: the package is sound"
