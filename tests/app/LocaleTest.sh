#!/usr/bin/env bash
# The real program whatever the locale, none at all included: its titles reach
# the window system as the same UTF-8 text in _NET_WM_NAME and in WM_NAME, and
# the window looks as it does in a UTF-8 locale.
set -euo pipefail
: "${QLN72T_SOURCE_DIR:?}" "${DRIVE_BUILD:?}"
# shellcheck source=../../scripts/lib/tool-driver.sh
source "$QLN72T_SOURCE_DIR/scripts/lib/tool-driver.sh"
# shellcheck source=../../scripts/lib/no-locale.sh
source "$QLN72T_SOURCE_DIR/scripts/lib/no-locale.sh"
trap drive_cleanup EXIT

fail() {
    drive_fail "$*" || true
    exit 1
}

# Both properties of a window say $2.
titled() {
    local name
    name=$(drive_title "$1") || fail "window $1 has no _NET_WM_NAME"
    [ "$name" = "$2" ] || fail "$locale: _NET_WM_NAME is \"$name\", expected \"$2\""
    name=$(drive_wm_name "$1")
    [ "$name" = "$2" ] || fail "$locale: WM_NAME reads \"$name\", expected \"$2\""
}

drive_start_display || fail "no virtual screen"
utf8_picture=""
# C.UTF-8 first: its picture of the window is what the others must show.
for locale in C.UTF-8 none C zh_CN.UTF-8; do
    if [ "$locale" = none ]; then
        # As on a console or in a container: no runtime folder either, so
        # the tool makes its own (here inside the driver's folder).
        drive_start_tool $(no_locale_env) -u XDG_RUNTIME_DIR TMPDIR="$DRIVE_DIR" ||
            fail "$locale: no window"
        [ "$(stat -c %a "$DRIVE_DIR/runtime-$(id -un)")" = 700 ] ||
            fail "no private runtime folder in $DRIVE_DIR"
    else
        drive_start_tool $(no_locale_env) LC_ALL="$locale" || fail "$locale: no window"
    fi
    main=$(drive_main_window)
    titled "$main" "QLN-72T系列站点传感器设置软件 - 68协议"
    # The same texts drawn the same way. A Chinese locale may choose other
    # fonts, so only the locales without a language are compared.
    picture=$(xwd -id "$main" -silent | md5sum)
    if [ "$locale" = C.UTF-8 ]; then
        utf8_picture=$picture
    elif [ "$locale" != zh_CN.UTF-8 ]; then
        [ "$picture" = "$utf8_picture" ] || fail "$locale: the window looks other than in C.UTF-8"
    fi
    drive_open_about || exit 1
    titled "$(drive_about)" "关于 Tavolen"
    [ ! -s "$DRIVE_DIR/tool.log" ] || fail "$locale: the tool printed: $(cat "$DRIVE_DIR/tool.log")"
    kill "$DRIVE_TOOL_PID"
    wait "$DRIVE_TOOL_PID" || true
    DRIVE_TOOL_PID=""
    echo "$locale: titles in UTF-8 in both properties, the same window"
done
