#!/usr/bin/env bash
# Installs a built package into a fresh minimal Debian 12 (debootstrap) with
# apt, so that only the dependencies the package states are there, then runs
# the installed programs: --version, and the setup window on Qt's offscreen
# screen for a few seconds. Slower than check-package.sh (about 1.5 minutes,
# most of it downloading) and it needs root and the Debian mirror, so CI does
# not run it; run it after changing the dependencies.
#
#   packaging/check-chroot.sh build/package/qln72t_*.deb
set -euo pipefail

deb=$(realpath "${1:?usage: check-chroot.sh <package.deb>}")
[ "$(id -u)" -eq 0 ] || { echo "check-chroot: run as root" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap

root=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-chroot.XXXXXX")
chmod 755 "$root" # the root of the new system: apt's own user must reach it
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "check-chroot: debootstrap bookworm (minbase)"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 || {
    cat "$root.log" >&2
    exit 1
}
rm -f "$root.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
mount --bind /proc "$root/proc"

echo "check-chroot: apt install $(basename "$deb")"
chroot "$root" /bin/sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb")" >/dev/null

chroot "$root" qln72t-setup --version
chroot "$root" qln72t-sim --version
status=0
chroot "$root" env QT_QPA_PLATFORM=offscreen timeout 4 qln72t-setup || status=$?
[ "$status" -eq 124 ] || { echo "check-chroot: qln72t-setup ended with status $status" >&2; exit 1; }
echo "check-chroot: the setup window ran for 4 s in a minimal Debian 12 with only the stated dependencies"
