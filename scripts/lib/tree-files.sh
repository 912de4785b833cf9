# Sourced by the tree checks: tree_cxx_files prints every C++ file of the tree
# below the current folder, sorted, as paths relative to it. Build trees are
# skipped by name (build*, out) and, under any other name, by the
# CMakeCache.txt they hold; hidden folders are skipped too.
tree_cxx_files() {
    local skip=(-name 'build*' -o -name out -o -name '.?*') cache
    while IFS= read -r cache; do
        skip+=(-o -path "$(dirname "$cache")")
    done < <(find . \( "${skip[@]}" \) -prune -o -name CMakeCache.txt -print)
    find . \( "${skip[@]}" \) -prune -o \
        -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print |
        sed 's|^\./||' | LC_ALL=C sort
}
