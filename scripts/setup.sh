#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, testing and
# running the tool need. Runs as root, or through sudo for a normal user.
#
#   scripts/setup.sh          what building and running need
#   scripts/setup.sh --test   and what only the tests need: ser2net, the serial
#                             server the network-port tests run in front of the
#                             simulated sensor, with its system service stopped
#                             and disabled (the tests start their own)
set -euo pipefail

for_tests=0
[ "${1:-}" = --test ] && for_tests=1

packages=(
    build-essential g++ cmake make pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    qt6-tools-dev qt6-l10n-tools help2man
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-arphic-uming
    xvfb xauth x11-apps x11-utils xdotool xclip
    valgrind clang-format-19
    dpkg-dev file fakeroot desktop-file-utils appstream lintian man-db
)

test_packages=(ser2net picocom screen dbus at-spi2-core python3-pyatspi openbox zsh locales)
if [ "$for_tests" = 1 ]; then
    packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# A ser2net installed by someone else keeps whatever service it has.
new_ser2net=0
[[ " ${missing[*]} " == *" ser2net "* ]] && new_ser2net=1

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi

# apt's and dpkg's progress goes to a log, shown only when something fails.
[ ${#missing[@]} -eq 1 ] && what="1 package" || what="${#missing[@]} packages"
echo "setup: installing $what and what they depend on:"
echo "${missing[*]}" | fold -s -w 96 | sed -e 's/^/    /' -e 's/ *$//'
log=$(mktemp "${TMPDIR:-/tmp}/qln72t-setup.XXXXXX.log")
apt_get() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0 \
        -o DPkg::Lock::Timeout=300 "$@" </dev/null >>"$log" 2>&1
}
# Keeps the ser2net package from starting its service at all while it installs
# (invoke-rc.d and deb-systemd-invoke both ask policy-rc.d), unless the machine
# has a policy of its own.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ "$new_ser2net" = 1 ] && [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    own_policy=1
    trap '"${as_root[@]}" rm -f "$policy"' EXIT
fi
started=$SECONDS
if ! apt_get update || ! apt_get install -y --no-install-recommends "${missing[@]}"; then
    cat "$log" >&2
    echo "setup: apt-get failed; its output is above and in $log" >&2
    exit 1
fi
echo "setup: $(grep -c '^Setting up ' "$log" || true) packages set up in $((SECONDS - started)) s"
rm -f "$log"
if [ "$own_policy" = 1 ]; then
    "${as_root[@]}" rm -f "$policy"
    trap - EXIT
fi

if [ "$new_ser2net" = 1 ]; then
    # The package starts a ser2net service of its own on install: no machine
    # gets a network service from our tests.
    if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
        "${as_root[@]}" systemctl disable --now ser2net.service >/dev/null 2>&1 || true
    else
        "${as_root[@]}" /etc/init.d/ser2net stop >/dev/null 2>&1 || true
        "${as_root[@]}" update-rc.d ser2net disable >/dev/null 2>&1 || true
    fi
fi
