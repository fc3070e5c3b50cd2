#!/usr/bin/env bash
# Builds the plug-ins and every test, and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# shellcheck disable=SC2086
ensure_packages $HALFEXR_TEST_PACKAGES
build_halfexr -DBUILD_TESTING=ON
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
