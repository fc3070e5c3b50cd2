#!/usr/bin/env bash
# Builds the plug-ins and runs the demo in octave-cli: an HDR scene is saved,
# loaded back and compared.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# shellcheck disable=SC2086
ensure_packages $HALFEXR_DEMO_PACKAGES
build_halfexr build -DBUILD_TESTING=OFF
mkdir -p build/demo
octave-cli --norc --quiet --no-window-system --no-history \
  --eval "addpath('$PWD/build/mex', '$PWD/demo'); halfexr_demo('$PWD/build/demo')"
