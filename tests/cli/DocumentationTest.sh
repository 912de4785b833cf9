#!/usr/bin/env bash
# What a user reads besides the program: the three manual pages render without
# a warning in the POSIX locale, in C.UTF-8 and in zh_CN.UTF-8, and have the sections people look for, and bash completes
# qln72t's commands, options, COM names and values through the installed script.
set -uo pipefail
: "${QLN72T_SOURCE_DIR:?}" "${QLN72T_BUILD_DIR:?}"
cli="$QLN72T_BUILD_DIR/cli/qln72t"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

locales=(C C.UTF-8 zh_CN.UTF-8)
# zh_CN.UTF-8 as the user has it: the machine's own where generated, else made
# for this test alone from the machine's locale sources (LOCPATH), so that no
# setting of the machine changes.
zh_locales=""
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
    zh_locales=$(mktemp -d)
    if ! localedef -i zh_CN -f UTF-8 "$zh_locales/zh_CN.UTF-8" >/dev/null 2>&1; then
        fail "zh_CN.UTF-8 is neither generated nor buildable here (scripts/setup.sh --test installs locales)"
        locales=(C C.UTF-8)
    fi
fi
pages=("$QLN72T_BUILD_DIR/cli/qln72t.1" "$QLN72T_BUILD_DIR/packaging/qln72t-setup.1"
    "$QLN72T_BUILD_DIR/packaging/qln72t-sim.1")
for page in "${pages[@]}"; do
    [ -f "$page" ] || { fail "no manual page $page"; continue; }
    for l in "${locales[@]}"; do
        where=()
        [ "$l" = zh_CN.UTF-8 ] && [ -n "$zh_locales" ] && where=(LOCPATH="$zh_locales")
        warnings=$(env "${where[@]}" LC_ALL="$l" MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$(basename "$page") in $l: $warnings"
    done
done
sections=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "${pages[0]}" 2>/dev/null | grep -E '^[A-Z][A-Z ]+$')
for s in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT FILES \
    "JSON OUTPUT" EXAMPLES "SEE ALSO" "REPORTING BUGS"; do
    grep -qx "$s" <<<"$sections" || fail "qln72t(1) has no $s section (it has: $(echo $sections))"
done
# Every error_kind the schema lists is in the page.
for kind in $(grep -o '"const": "[a-z-]*", "description"' \
    "$QLN72T_SOURCE_DIR/docs/qln72t-json.schema.json" | cut -d'"' -f4); do
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "${pages[0]}" 2>/dev/null | grep -qw -- "$kind" ||
        fail "qln72t(1) does not name the error kind $kind"
done

# Completion, as bash does it when the user presses Tab: COMP_WORDS is the line.
# A simulated sensor linked as COM7 is a present port.
ports=$(mktemp -d)
"$QLN72T_BUILD_DIR/sim/qln72t-sim" --port-dir "$ports" --com 7 >/dev/null 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$ports" ${zh_locales:+"$zh_locales"}' EXIT
for _ in $(seq 100); do [ -L "$ports/COM7" ] && break; sleep 0.05; done
complete_line() {
    QLN72T_PORT_DIR=$ports bash -c '
        source "$1"; shift
        qln72t() { "$QLN72T_CLI" "$@"; }
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _qln72t; printf "%s\n" "${COMPREPLY[@]}"' _ \
        "$QLN72T_SOURCE_DIR/cli/completion/qln72t.bash" "$@"
}
export QLN72T_CLI=$cli
expect() { # words... -- expected candidates (each must be offered)
    local words=() want=()
    while [ "$1" != -- ]; do words+=("$1"); shift; done
    shift
    want=("$@")
    local got
    got=$(words=("${words[@]}"); complete_line "${words[@]}")
    for w in "${want[@]}"; do
        grep -qx -- "$w" <<<"$got" || fail "completing '${words[*]}' offers no '$w' (got: $(echo $got))"
    done
}
# The words start with "$QLN72T_CLI" so the script calls the built program.
expect "$cli" "" -- ports read-address provision find
expect "$cli" re -- read-address read-card
expect "$cli" --port "" -- COM7 all rfc2217:// socket://
expect "$cli" -p C -- COM7
expect "$cli" --port=r -- rfc2217://
expect "$cli" -p COM3 output-mode "" -- continuous single answer
expect "$cli" -p COM3 set-baud "" -- 2400 115200
expect "$cli" -p COM3 provision --f -- --first --factory-address
expect "$cli" --line "" -- 9600,n,8,1
only=$(complete_line "$cli" -p COM3 read-address --)
grep -qx -- --first <<<"$only" && fail "read-address is offered provision's --first"

# zsh's completion asks the same program; compadd stands in for the shell's list.
if command -v zsh >/dev/null; then
    got=$(QLN72T_PORT_DIR=$ports zsh -c 'words=("$@"); CURRENT=$#; compadd() { print -l -- "$@" }
        _files() { print FILES }; source "$QLN72T_SOURCE_DIR/cli/completion/_qln72t"' _ \
        "$cli" -p "")
    for w in COM7 all rfc2217://; do
        grep -qx -- "$w" <<<"$got" || fail "zsh completing '-p' offers no '$w' (got: $(echo $got))"
    done
else
    echo "note: zsh is not installed; its completion was not tried"
fi

[ "$failures" -eq 0 ] && echo "documentation: manual pages and completion as expected"
exit $((failures > 0))
