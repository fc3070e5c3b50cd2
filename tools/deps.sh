# Sourced by the other scripts: installs the Debian packages that are missing.
# As root it runs apt-get; otherwise it prints the command to run and stops.

# Build: compiler, CMake, Octave with its MEX headers, OpenEXR.
HALFEXR_BUILD_PACKAGES="g++ make cmake octave liboctave-dev libopenexr-dev libimath-dev"
# The demo prints the saved file's header with exrheader.
HALFEXR_DEMO_PACKAGES="$HALFEXR_BUILD_PACKAGES openexr"
# Tests: GoogleTest, the independent reader and writer of EXR files, tinyexr
# (a reader without OpenEXR's code), and
# clang with its sanitizer and libFuzzer runtimes for the sanitizer build,
# and an Octave package of Debian's beside ours (parallel, whose parcellfun
# runs the plug-ins in workers, and whose cluster servers run them on
# machines that iproute2 links), and OpenBLAS, which Octave's usual install
# brings and which reserves much address space in every session, as users
# have them.
HALFEXR_TEST_PACKAGES="$HALFEXR_DEMO_PACKAGES libgtest-dev openimageio-tools python3-openimageio python3-numpy libtinyexr-dev clang libclang-rt-14-dev valgrind strace pkg-config libbenchmark-dev octave-parallel iproute2 libopenblas0-pthread"

ensure_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures and builds into the folder $1 with the CMake options that follow.
build_halfexr() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}
