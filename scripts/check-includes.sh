#!/usr/bin/env bash
# Compares every #include "folder/..." of the tree with the may-use table of
# docs/ARCHITECTURE.md (the rows between its two "may-use table" markers) and
# fails, naming the file, the line and the rule, when a file includes a folder
# its own folder may not use, when a file lies in a folder without a row, or
# when a folder marked "no Qt" includes a Qt header. Build trees and hidden
# folders are skipped.
#
#   scripts/check-includes.sh [SOURCE_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/tree-files.sh"
cd "${1:-$(dirname "$0")/..}"
table=docs/ARCHITECTURE.md
if [ ! -f "$table" ]; then
    echo "check-includes: $PWD/$table is missing" >&2
    exit 2
fi

mapfile -t files < <(tree_cxx_files)

awk -v table="$table" '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
# The folder of the table that holds path: the longest row that is path or
# one of its parents; "" when none.
function owner(path,    f, best) {
    best = ""
    for (f in folders)
        if ((path == f || index(path, f "/") == 1) && length(f) > length(best))
            best = f
    return best
}
function fail(message) { print message; ++failures }

FILENAME == table {
    if ($0 ~ /<!-- may-use table -->/) { inside = 1; next }
    if ($0 ~ /<!-- end of may-use table -->/) { inside = 0; next }
    if (!inside || $0 !~ /^\|[ \t]*`/) next
    split($0, cell, "|")
    folder = trim(cell[2]); gsub(/`/, "", folder); sub(/\/$/, "", folder)
    folders[folder] = 1; ++rows
    uses = cell[4]; list = ""
    while (match(uses, /`[^`]+`/)) {
        item = substr(uses, RSTART + 1, RLENGTH - 2); sub(/\/$/, "", item)
        may[folder, item] = 1
        list = list (list == "" ? "" : ", ") (item == "*" ? "every folder" : item "/")
        uses = substr(uses, RSTART + RLENGTH)
    }
    rule[folder] = list == "" ? "no folder of ours" : list
    if (cell[4] ~ /no Qt/) noQt[folder] = 1
    next
}

FNR == 1 {
    if (rows == 0) { print table ": no may-use table found"; noTable = 1; exit }
    dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
    if (dir == FILENAME) dir = ""
    own = owner(dir)
    if (own == "")
        fail(FILENAME ":1: folder " (dir == "" ? "." : dir "/") " has no row in the may-use table of " table)
}
own == "" { next }

/^[ \t]*#[ \t]*include[ \t]*</ && (own in noQt) {
    header = $0; sub(/^[^<]*</, "", header); sub(/>.*$/, "", header)
    if (header ~ /^Q/)
        fail(FILENAME ":" FNR ": #include <" header ">: " own "/ uses no Qt (" table ")")
    next
}

/^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
    if (header !~ /\//) next           # beside the including file
    if (header ~ /^\.\.?\//) {
        fail(FILENAME ":" FNR ": #include \"" header "\": name the folder from the top of the tree, not relative to the file")
        next
    }
    target = owner(header)
    if (target == "") {
        fail(FILENAME ":" FNR ": #include \"" header "\": no folder of the may-use table of " table " holds it")
        next
    }
    if (target == own || ((own, target) in may) || ((own, "*") in may)) next
    fail(FILENAME ":" FNR ": #include \"" header "\": " own "/ may not use " target "/; " own "/ may use " rule[own] " (" table ")")
}

END { exit noTable ? 2 : failures > 0 ? 1 : 0 }
' "$table" "${files[@]}"
