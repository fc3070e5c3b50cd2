#!/usr/bin/env bash
# Builds OpenEXR (Debian's source of the installed release) with clang's
# coverage and sanitizers, outside the tree, so that long fuzz runs steer by
# the library's code as well as ours.
#
# Usage: fuzz/build_instrumented_openexr.sh [DIR]   (default /tmp/halfexr-openexr)
# Afterwards: cmake -DOpenEXR_DIR=DIR/install/lib/cmake/OpenEXR ...
set -euo pipefail
dir=${1:-/tmp/halfexr-openexr}
mkdir -p "$dir"
cd "$dir"

if ! ls -d openexr-*/ >/dev/null 2>&1; then
  if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -qs "^deb-src" /etc/apt/sources.list; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Add a deb-src entry for bookworm and run again (needs root)" >&2
      exit 1
    fi
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      > /etc/apt/sources.list.d/halfexr-src.sources
    apt-get update -qq
  fi
  command -v dpkg-source >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dpkg-dev
  apt-get source -qq openexr
fi
src=$(ls -d openexr-*/ | head -n 1)

flags="-fsanitize=address,undefined,fuzzer-no-link -g -O1"
cmake -S "$src" -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DBUILD_SHARED_LIBS=OFF -DOPENEXR_BUILD_TOOLS=OFF -DOPENEXR_INSTALL_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DOPENEXR_FORCE_INTERNAL_IMATH=OFF -DCMAKE_INSTALL_PREFIX="$dir/install"
cmake --build build --parallel "$(nproc)"
cmake --install build
echo "OpenEXR_DIR=$dir/install/lib/cmake/OpenEXR"
