#!/usr/bin/env bash
# Configures build/ the one way both the run and the test command use, so that
# running one after the other builds each object once: warnings are errors
# (the run command goes back to plain warnings only when a compiler warns).
# Optimised without debug information, which keeps the build short on small
# machines. Arguments are passed on to cmake after these.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DQLN_WERROR=ON "$@"
