#!/usr/bin/env bash
# Runs the include check on a small tree of its own: first as the table allows
# (passes), then with one fault of each kind (fails, naming file, line and rule).
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/low" "$tree/low/inner" "$tree/high" "$tree/build/x"
cat >"$tree/docs/ARCHITECTURE.md" <<'TABLE'
| `ignored/` | outside the markers | `*` |
<!-- may-use table -->
| folder | holds | may use |
|---|---|---|
| `low/` | the bottom | nothing, no Qt |
| `low/inner/` | below it | `low/` |
| `high/` | the top | `low/`, `low/inner/`, Qt Core |
<!-- end of may-use table -->
TABLE
printf '#include "low/A.h"\n#include <vector>\n' >"$tree/low/A.cpp"
printf '#pragma once\n' >"$tree/low/A.h"
printf '#include "low/A.h"\n#include "low/inner/B.h"\n' >"$tree/low/inner/B.h"
printf '#include "low/inner/B.h"\n#include <QString>\n#include "Local.h"\n' >"$tree/high/C.cpp"
printf '#include "nowhere/Z.h"\n' >"$tree/build/x/Skipped.cpp"
mkdir -p "$tree/tmp-tree/gen" && : >"$tree/tmp-tree/CMakeCache.txt"
printf '#include "nowhere/Z.h"\n' >"$tree/tmp-tree/gen/AlsoSkipped.cpp"

fail() {
    echo "check-includes-test: $*" >&2
    exit 1
}

out=$(bash "$check" "$tree") || fail "a tree that keeps the table was refused: $out"

# One fault of each kind; a Qt header under a row without "no Qt" is none.
printf '#include <vector>\n#include "high/C.h"\n' >"$tree/low/A.cpp"
printf '  #  include <QByteArray>\n' >>"$tree/low/inner/B.h"
printf '#include "other/D.h"\n#include "../low/A.h"\n' >>"$tree/high/C.cpp"
mkdir -p "$tree/stray" && printf '\n' >"$tree/stray/E.h"
status=0
out=$(bash "$check" "$tree") || status=$?
[ "$status" -eq 1 ] || fail "expected status 1, got $status: $out"
expected='high/C.cpp:4: #include "other/D.h": no folder of the may-use table of docs/ARCHITECTURE.md holds it
high/C.cpp:5: #include "../low/A.h": name the folder from the top of the tree, not relative to the file
low/A.cpp:2: #include "high/C.h": low/ may not use high/; low/ may use no folder of ours (docs/ARCHITECTURE.md)
stray/E.h:1: folder stray/ has no row in the may-use table of docs/ARCHITECTURE.md'
[ "$out" = "$expected" ] || fail "unexpected report:
$out
expected:
$expected"

# A Qt header where the row says no Qt.
printf '#include <QString>\n' >"$tree/low/A.cpp"
rm -r "$tree/stray"
sed -i '$d' "$tree/high/C.cpp"; sed -i '$d' "$tree/high/C.cpp"
out=$(bash "$check" "$tree") && fail "a Qt header in a no-Qt folder passed"
[ "$out" = "low/A.cpp:1: #include <QString>: low/ uses no Qt (docs/ARCHITECTURE.md)" ] ||
    fail "unexpected report: $out"
echo "check-includes-test: passed"
