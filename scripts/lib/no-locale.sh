# The environment as a fresh machine has it: no locale at all. Sourced by
# .ci/run and by the tests that run the real program in every locale.

# Prints an env(1) command that removes every locale variable set here
# (LANG, LANGUAGE and each LC_*), for: $(no_locale_env) [NAME=VALUE]... COMMAND
no_locale_env() {
    local name words=(env)
    for name in $(compgen -e); do
        case "$name" in
        LANG | LANGUAGE | LC_*) words+=(-u "$name") ;;
        esac
    done
    echo "${words[@]}"
}
