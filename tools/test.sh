#!/usr/bin/env bash
# Builds the plug-ins and every test and runs them all: once as users get
# them, once again under AddressSanitizer and UndefinedBehaviorSanitizer with
# the fuzz target, its replayed crashers and a short fuzz run. A compiler
# warning in either build (GCC's, then clang's) fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# shellcheck disable=SC2086
ensure_packages $HALFEXR_TEST_PACKAGES
build_halfexr build -DBUILD_TESTING=ON -DHALFEXR_BENCH=ON -DHALFEXR_WERROR=ON
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
CC=clang CXX=clang++ build_halfexr build-asan -DBUILD_TESTING=ON -DHALFEXR_SANITIZE=ON -DHALFEXR_FUZZ=ON -DHALFEXR_WERROR=ON
(cd build-asan && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
