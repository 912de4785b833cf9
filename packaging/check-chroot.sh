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
# shellcheck source=../scripts/lib/chroot.sh
source "$(dirname "$0")/../scripts/lib/chroot.sh"
trap chroot_cleanup EXIT

chroot_make check-chroot
root=$CHROOT_ROOT
cp "$deb" "$root/tmp/"

echo "check-chroot: apt install $(basename "$deb")"
chroot_run /bin/sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends \
    /tmp/$(basename "$deb")" >"$root/tmp/apt.log" 2>&1 || {
    cat "$root/tmp/apt.log" >&2
    exit 1
}

chroot_run qln72t-setup --version
chroot_run qln72t-sim --version
status=0
chroot_run QT_QPA_PLATFORM=offscreen timeout 4 qln72t-setup || status=$?
[ "$status" -eq 124 ] || { echo "check-chroot: qln72t-setup ended with status $status" >&2; exit 1; }
echo "check-chroot: the setup window ran for 4 s in a minimal Debian 12 with only the stated dependencies"
