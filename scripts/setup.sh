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
    xvfb xauth x11-apps xdotool xclip
    valgrind clang-format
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

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
