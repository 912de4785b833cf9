#!/usr/bin/env bash
# Checks that every C++ file of the tree follows .clang-format and fails,
# naming each line that would change, when one does not. The formatting is
# that of clang-format 19, which scripts/setup.sh installs as clang-format-19
# on Debian 12 and 13 alike (the same 19.1.7 on both): versions lay out some
# constructs differently, so any other is refused rather than trusted. Build
# trees and hidden folders are skipped.
#
#   scripts/check-format.sh [SOURCE_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/tree-files.sh"
cd "${1:-$(dirname "$0")/..}"

pinned=19
format=$(command -v clang-format-$pinned || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format-$pinned is missing: scripts/setup.sh installs it" >&2
    exit 2
fi
version=$("$format" --version)
if [[ "$version" != *" version $pinned."* ]]; then
    echo "check-format: $format is \"$version\"; the tree follows version $pinned," \
        "which scripts/setup.sh installs as clang-format-$pinned" >&2
    exit 2
fi

mapfile -t files < <(tree_cxx_files)
# In parts on every core: the check is among the longest tests otherwise.
if ! printf '%s\0' "${files[@]}" |
    xargs -0 -n 16 -P "$(nproc 2>/dev/null || echo 2)" "$format" --dry-run -Werror; then
    echo "check-format: run $format -i on the files named above" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
