#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, testing and
# running the tool need. Runs as root, or through sudo for a normal user.
set -euo pipefail

packages=(
    build-essential g++ cmake make pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    qt6-tools-dev qt6-l10n-tools help2man
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-arphic-uming
    xvfb xauth x11-apps x11-utils xdotool xclip
    valgrind
    dpkg-dev file fakeroot desktop-file-utils appstream lintian man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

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
started=$SECONDS
if ! apt_get update || ! apt_get install -y --no-install-recommends "${missing[@]}"; then
    cat "$log" >&2
    echo "setup: apt-get failed; its output is above and in $log" >&2
    exit 1
fi
echo "setup: $(grep -c '^Setting up ' "$log" || true) packages set up in $((SECONDS - started)) s"
rm -f "$log"
