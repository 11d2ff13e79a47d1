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
