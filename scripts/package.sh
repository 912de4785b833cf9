#!/usr/bin/env bash
# Sets up, builds and packs the tool into a Debian package in build/package/.
# Install it with: sudo apt install ./build/package/qln72t_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)
scripts/configure.sh >/dev/null
cmake --build build -j "$jobs"
rm -rf build/package
(cd build && cpack -G DEB -B "$PWD/package") >build/package.log 2>&1 || {
    cat build/package.log >&2
    exit 1
}
ls build/package/*.deb
