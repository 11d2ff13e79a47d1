# Sourced by every stage of .ci/run (.ci/stages/*): strict mode, the top of
# the clone as the working folder, and what several stages share. A stage
# runs on its own too (`bash .ci/stages/web`) once .ci/run has installed
# what it needs; it builds the README's build folder first where it is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

fail() {
  echo "$*" >&2
  exit 1
}

# The README's build (build/: the programs, the sample disk, the tests), made
# where a stage run on its own finds none.
need_build() {
  [ -x build/ruraza ] && [ -f build/sample.d88 ] && [ -f build/compile_commands.json ] ||
    { cmake -S . -B build -DRURAZA_TESTS=ON && cmake --build build -j2; }
}

# configure_build DIR [OPTION...]: configures the build folder DIR from the top
# of the clone, warnings as errors, with the cmake OPTIONs. $configure_with,
# when set, runs the configure step (emcmake for the page's build).
configure_build() {
  local dir="$1"
  shift
  ${configure_with:-} cmake -S . -B "$dir" -DRURAZA_WERROR=ON "$@"
}

# build_and_test DIR [OPTION...]: configures DIR with the tests on (as
# configure_build), builds everything and runs every test; a build that holds
# no test fails. ctest takes its parallelism from CTEST_PARALLEL_LEVEL.
build_and_test() {
  local dir="$1"
  shift
  configure_build "$dir" -DRURAZA_TESTS=ON "$@"
  cmake --build "$dir" -j2
  ctest --test-dir "$dir" --output-on-failure --no-tests=error
}

# What an install of the programs holds, relative to its prefix (usr/ in the
# Debian package): the "programs" component, which every package carries.
program_files=(
  bin/ruraza bin/ruraza-inspect bin/ruraza-put
  share/man/man1/ruraza.1.gz share/man/man1/ruraza-inspect.1.gz share/man/man1/ruraza-put.1.gz
  share/man/ja/man1/ruraza.1.gz share/man/ja/man1/ruraza-inspect.1.gz
  share/man/ja/man1/ruraza-put.1.gz
  share/locale/ja/LC_MESSAGES/ruraza.mo
  share/doc/ruraza/copyright share/doc/ruraza/changelog.gz
)
# And the library's, which only an install from source holds.
library_files=(
  lib/libd88.a include/d88/d88_reader.h include/d88/d88_layout.h include/d88/sector_address.h
  lib/cmake/D88Reader/D88ReaderConfig.cmake lib/cmake/D88Reader/D88ReaderConfigVersion.cmake
)

# The version the build carries, as the programs print it.
build_version() {
  local version
  version="$(./build/ruraza-inspect --version)"
  echo "${version#ruraza-inspect }"
}

# Bytes of image 0 of a D88 file: the disk size in its header (32 bits,
# little-endian, at offset 0x1C), asked of the file rather than written here.
image0_size() {
  od -An -tu4 -j28 -N4 "$1" | tr -d ' '
}

# A scratch folder of the stage's own, and the build's ruraza's five files
# from the sample disk, which check_ruraza compares with.
packaging_scratch() {
  need_build
  scratch="$root/build-packaging/$1"
  sample="$root/build/sample.d88"
  version="$(build_version)"
  rm -rf "$scratch"
  mkdir -p "$scratch/reference"
  (cd "$scratch/reference" && "$root/build/ruraza" "$sample" >/dev/null)
}

# check_ruraza PROGRAM: runs it on the sample disk in a folder of its own; it
# must print what the build's ruraza prints and write the same five files.
check_ruraza() {
  local work
  work="$(mktemp -d -p "$scratch")"
  (cd "$work" && "$1" "$sample") >"$work.out"
  diff -u <(printf 'KUV0%d.BIN was created.\n' 1 2 3 4 5) "$work.out"
  for n in 1 2 3 4 5; do
    cmp "$scratch/reference/KUV0$n.BIN" "$work/KUV0$n.BIN"
  done
}
