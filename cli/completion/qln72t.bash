# bash completion for qln72t: commands, options, the present COM names, the
# two URL forms, setting names and rates. The program itself says what fits
# (qln72t __complete WORD...), so the list follows the installed version.
_qln72t() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null; then
        # URLs hold ':' and options may be written --name=value.
        _get_comp_words_by_ref -n =: cur words cword
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local value=""
    if [[ $cur == --*=* ]]; then
        # --name=value: the value is completed after the option.
        value=${cur#*=}
        words=("${words[@]:0:cword}" "${cur%%=*}" "$value")
        cword=$((cword + 1))
        cur=$value
    fi
    local IFS=$'\n'
    COMPREPLY=($("${words[0]}" __complete "${words[@]:1:cword}" 2>/dev/null))
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$cur"
    fi
    # A URL form is only a start: no blank after it.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *:// ]]; then
        compopt -o nospace 2>/dev/null
    fi
}
complete -o default -F _qln72t qln72t
