# A fresh minimal Debian (debootstrap --variant=minbase SUITE, as in a
# container image; bookworm, Debian 12, unless told), for the checks that need
# a machine with nothing on it: packaging/check-chroot.sh and
# scripts/check-fresh.sh. Needs root and the Debian mirror. Source it, call
# chroot_make NAME [SUITE], and chroot_cleanup from an EXIT trap; CHROOT_ROOT
# is then the new system's root and CHROOT_RELEASE its name ("Debian 12").

CHROOT_MIRROR=${CHROOT_MIRROR:-http://deb.debian.org/debian}
CHROOT_SUITE=${CHROOT_SUITE:-bookworm}
CHROOT_ROOT=""
CHROOT_RELEASE=""

# The release a suite name stands for ("Debian 12"); fails for a suite the
# checks were not made for.
chroot_release() {
    case $1 in
    bookworm) echo "Debian 12" ;;
    trixie) echo "Debian 13" ;;
    *) return 1 ;;
    esac
}

# Makes the system in a new folder under TMPDIR (never inside a work tree,
# where git would pick it up) and mounts /proc in it. NAME prefixes messages;
# SUITE (bookworm or trixie) defaults to CHROOT_SUITE.
chroot_make() {
    local name=$1 suite=${2:-$CHROOT_SUITE} log
    CHROOT_RELEASE=$(chroot_release "$suite") || {
        echo "$name: unknown suite $suite (bookworm or trixie)" >&2
        return 1
    }
    CHROOT_SUITE=$suite
    [ "$(id -u)" -eq 0 ] || { echo "$name: run as root" >&2; return 1; }
    if ! command -v debootstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Use-Pty=0 \
            --no-install-recommends debootstrap >/dev/null
    fi
    CHROOT_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/qln72t-chroot.XXXXXX")
    if git -C "$CHROOT_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "$name: $CHROOT_ROOT lies in a git work tree; set TMPDIR to a folder outside" >&2
        return 1
    fi
    chmod 755 "$CHROOT_ROOT" # the root of the new system: apt's own user must reach it
    log="$CHROOT_ROOT.log"
    echo "$name: debootstrap --variant=minbase $suite ($CHROOT_RELEASE) from $CHROOT_MIRROR"
    if ! debootstrap --variant=minbase "$suite" "$CHROOT_ROOT" "$CHROOT_MIRROR" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
    rm -f "$log"
    cp /etc/resolv.conf "$CHROOT_ROOT/etc/resolv.conf"
    mount -t proc proc "$CHROOT_ROOT/proc"
}

# The machine's devices inside the system too (pseudo-terminals, /dev/shm),
# for programs that need more than the few nodes debootstrap makes.
chroot_mount_devices() {
    mount --rbind /dev "$CHROOT_ROOT/dev"
    mount --make-rslave "$CHROOT_ROOT/dev"
    mount -t sysfs sysfs "$CHROOT_ROOT/sys"
}

# Runs a command in the system with nothing set but what a root login on a
# console has: no locale, no display, HOME=/root.
chroot_run() {
    chroot "$CHROOT_ROOT" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The PATH Debian gives a user who is not root (/etc/login.defs), with no sbin.
CHROOT_USER_PATH=/usr/local/bin:/usr/bin:/bin:/usr/games

# Makes a user as an administrator would for someone who may use sudo: a home
# (useradd -m), sudo without a password, nothing else. sudo is installed for it.
chroot_add_user() {
    local user=$1
    chroot_run /bin/sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends sudo" \
        >"$CHROOT_ROOT/tmp/sudo.log" 2>&1 || { cat "$CHROOT_ROOT/tmp/sudo.log" >&2; return 1; }
    # sudo looks up the machine's own name; an installed system lists it.
    grep -q "[[:space:]]$(hostname)\([[:space:]]\|\$\)" "$CHROOT_ROOT/etc/hosts" 2>/dev/null ||
        printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >>"$CHROOT_ROOT/etc/hosts"
    chroot_run useradd -m "$user"
    echo "$user ALL=(ALL:ALL) NOPASSWD: ALL" >"$CHROOT_ROOT/etc/sudoers.d/$user"
    chmod 0440 "$CHROOT_ROOT/etc/sudoers.d/$user"
}

# Runs a command in the system as that user with what a login gives: no
# locale, no display, the user's HOME and Debian's user PATH.
chroot_run_as() {
    local user=$1 ids
    shift
    # By number, from the system's own user database rather than this machine's.
    ids="$(chroot_run id -u "$user"):$(chroot_run id -g "$user")"
    chroot --userspec="$ids" --groups="$(chroot_run id -G "$user" | tr ' ' ,)" "$CHROOT_ROOT" \
        /usr/bin/env -i HOME="/home/$user" \
        USER="$user" LOGNAME="$user" SHELL=/bin/sh PATH="$CHROOT_USER_PATH" "$@"
}

chroot_cleanup() {
    [ -n "$CHROOT_ROOT" ] || return 0
    local mount
    # Deepest first; a mount that stays keeps rm below from crossing into it.
    for mount in sys dev proc; do
        umount -R "$CHROOT_ROOT/$mount" 2>/dev/null || umount -R -l "$CHROOT_ROOT/$mount" 2>/dev/null || true
    done
    rm -rf --one-file-system "$CHROOT_ROOT"
    CHROOT_ROOT=""
}
