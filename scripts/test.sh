#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build with warnings as errors,
# then the Qt-free and selected layers again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test

jobs=$(nproc 2>/dev/null || echo 2)

scripts/configure.sh
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package built from build/, validated, installed into a scratch root.
packaging/check-package.sh build

# Sanitizer build: tests labelled "sanitize" are rebuilt and run with ASan
# (which includes leak checking) and UBSan.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQLN_WERROR=ON \
    -DQLN_SANITIZE=address,undefined
cmake --build build-sanitize -j "$jobs" --target qln_sanitize_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L sanitize

echo "All tests passed."
