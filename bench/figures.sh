#!/usr/bin/env bash
# Prints the figures of docs/performance.md for this machine: instruction
# counts (callgrind), median wall time (hyperfine), peak memory (GNU time),
# ruraza-inspect on the sample disk and the 64-image benchmark file against
# cat and sha1sum, ruraza-put -o on the latter against cp and sync, the Google
# Benchmark results, and the static ruraza (RURAZA_STATIC, built into
# build-static/) against /bin/true. Needs valgrind, hyperfine, /usr/bin/time and
# libbenchmark-dev.
# Run from the top of a clone:  bash bench/figures.sh [static]
# With "static", only the static ruraza's figures.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

# The static ruraza on the sample disk against /bin/true: instructions, and
# median wall times in paired hyperfine runs, three rounds of each kind (one
# run alone moves with the load of a shared machine): with the five output
# files removed before every run, and replacing them. Each output is flushed
# to the disk (fsync) before it is renamed into place, and so is its folder:
# in a folder on a disk that is the disk's time, so the rounds run again in a
# folder on a tmpfs (/dev/shm, where there is one), where it costs nothing
# and what is left is the program's own start and work.
static_rounds() {
  local folder="$1" bin="$2" disk="$3" round
  for round in 1 2 3; do
    (cd "$folder" && hyperfine --warmup 20 --runs 300 -N -i --export-json "new-$round.json" \
      --prepare "rm -f KUV01.BIN KUV02.BIN KUV03.BIN KUV04.BIN KUV05.BIN" \
      "$bin $disk" "/bin/true" >/dev/null 2>&1)
    (cd "$folder" && hyperfine --warmup 20 --runs 300 -N -i --export-json "replace-$round.json" \
      "$bin $disk" "/bin/true" >/dev/null 2>&1)
  done
  python3 - "$folder" "$4" <<'PY'
import json, statistics, sys
for kind, label in (("new", "new output files"), ("replace", "replacing the output files")):
    ratios = []
    for round in (1, 2, 3):
        run, true = json.load(open(f"{sys.argv[1]}/{kind}-{round}.json"))["results"]
        ratios.append(run["median"] / true["median"])
        print(f"median wall time, static ruraza, {sys.argv[2]}, {label}: "
              f"{run['median'] * 1e3:.3f} ms, /bin/true: {true['median'] * 1e3:.3f} ms, "
              f"ratio {ratios[-1]:.2f}")
    print(f"{sys.argv[2]}, {label}: median of the ratios {statistics.median(ratios):.2f}")
PY
}

static_figures() {
  cmake -S "$top" -B "$top/build-static" -DCMAKE_BUILD_TYPE=Release -DRURAZA_STATIC=ON >/dev/null
  cmake --build "$top/build-static" -j2 --target ruraza sample_disk >/dev/null
  local bin="$top/build-static/ruraza" disk="$top/build-static/sample.d88"
  local run_ir true_ir shm
  echo "size of the static ruraza: $(stat -c %s "$bin") bytes"
  run_ir=$(cd "$work" && instructions "$bin" "$disk")
  true_ir=$(instructions /bin/true)
  echo "instructions, static ruraza on the sample: $run_ir"
  echo "instructions, /bin/true:                   $true_ir"
  awk -v a="$run_ir" -v b="$true_ir" 'BEGIN { printf "ratio: %.3f\n", a / b }'
  static_rounds "$work" "$bin" "$disk" "$(df --output=fstype "$work" | tail -1)"
  if [ -d /dev/shm ]; then
    shm="$(mktemp -d -p /dev/shm)"
    cp "$disk" "$shm/sample.d88"
    static_rounds "$shm" "$bin" "$shm/sample.d88" tmpfs
    rm -rf "$shm"
  fi
}
if [ "${1:-}" = static ]; then
  static_figures
  exit 0
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRURAZA_BENCHMARK=ON >/dev/null
cmake --build build-bench -j2 >/dev/null
bin="$PWD/build-bench/ruraza"
disk="$PWD/build-bench/sample.d88"
cd "$work"
run_ir=$(instructions "$bin" "$disk")
usage_ir=$(instructions "$bin" || true)
echo "instructions, whole run on the sample: $run_ir"
echo "instructions, usage-error run:         $usage_ir"
awk -v a="$run_ir" -v b="$usage_ir" 'BEGIN { printf "ratio: %.3f\n", a / b }'

hyperfine --warmup 20 --runs 300 -N -i --export-json times.json \
  "$bin $disk" "$bin" "/bin/true" >/dev/null 2>&1
python3 - <<'PY'
import json
labels = ["whole run on the sample", "usage-error run", "/bin/true"]
for label, result in zip(labels, json.load(open("times.json"))["results"]):
    print(f"median wall time, {label}: {result['median'] * 1e3:.3f} ms")
PY

/usr/bin/time -v "$bin" "$disk" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): /peak memory (KiB): /p'

# ruraza-inspect --sectors --json against reading the file through cat and
# hashing it with sha1sum, all three to /dev/null, in three rounds (one run
# alone moves with the load of a shared machine): on the sample disk, where
# the inspector's start-up is most of its time (the target: at most 2 times
# sha1sum), and on the 64-image benchmark file (at most 1.5 times sha1sum).
inspect="$OLDPWD/build-bench/ruraza-inspect"
large="$work/large.d88"
"$OLDPWD/build-bench/make_bench_disk" "$large"
inspect_rounds() {
  local file="$1" label="$2" warmup="$3" runs="$4" round
  for round in 1 2 3; do
    hyperfine --warmup "$warmup" --runs "$runs" -N -i --export-json "inspect-$round.json" \
      "cat $file" "sha1sum $file" "$inspect --sectors --json $file" >/dev/null 2>&1
  done
  python3 - "$label" <<'PY'
import json, statistics, sys
ratios = []
for round in (1, 2, 3):
    cat, sha1sum, inspect = json.load(open(f"inspect-{round}.json"))["results"]
    ratios.append(inspect["median"] / sha1sum["median"])
    print(f"{sys.argv[1]}: median wall time, cat {cat['median'] * 1e3:.2f} ms, sha1sum "
          f"{sha1sum['median'] * 1e3:.2f} ms, ruraza-inspect --sectors --json "
          f"{inspect['median'] * 1e3:.2f} ms, ratio to sha1sum {ratios[-1]:.2f}")
print(f"{sys.argv[1]}: ruraza-inspect to sha1sum, median of the ratios "
      f"{statistics.median(ratios):.2f}, best {min(ratios):.2f}")
PY
}
inspect_rounds "$disk" "sample disk" 20 200
inspect_rounds "$large" "64-image file" 5 40
for file in "$large" "$disk"; do
  # Exit status 1 on the benchmark file: its sectors are not ruraza's.
  { /usr/bin/time -v "$inspect" --sectors --json "$file" 2>&1 >/dev/null || true; } |
    sed -n "s|.*Maximum resident set size (kbytes): |peak memory of ruraza-inspect on $(basename "$file") (KiB): |p"
done

# ruraza-put -o on the benchmark file with its first two images replaced by
# the sample disk's (still 64 images; an edit needs sectors that ruraza
# reads), one byte of KUV02.BIN edited, against cp and sync of the same file
# in a paired hyperfine run: each writes a new file, removed before every run.
put="$OLDPWD/build-bench/ruraza-put"
image=$(($(stat -c %s "$large") / 64))
{ cat "$disk"; tail -c +$((2 * image + 1)) "$large"; } >put.d88
"$bin" put.d88 >/dev/null
rm KUV03.BIN  # shares R6 with KUV02.BIN: left out, it follows the edit
printf 'X' | dd of=KUV02.BIN bs=1 seek=3 conv=notrunc status=none
hyperfine --warmup 3 --runs 30 -i --export-json put.json --prepare "rm -f new.d88" \
  "cp put.d88 new.d88 && sync" "$put -o new.d88 put.d88" >/dev/null 2>&1
python3 - <<'PY'
import json
cp, put = json.load(open("put.json"))["results"]
print(f"median wall time, cp + sync of the put benchmark file: {cp['median'] * 1e3:.2f} ms")
print(f"median wall time, ruraza-put -o on it: {put['median'] * 1e3:.2f} ms "
      f"(user {put['user'] * 1e3:.0f} ms, system {put['system'] * 1e3:.0f} ms)")
print(f"ratio: {put['median'] / cp['median']:.2f}")
PY
rm -f new.d88
/usr/bin/time -v "$put" -o new.d88 put.d88 2>&1 >/dev/null |
  sed -n 's/.*Maximum resident set size (kbytes): /peak memory of ruraza-put -o on it (KiB): /p'
rm -f new.d88 put.d88

"$OLDPWD/build-bench/d88_benchmark" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>&1 | grep -E 'Benchmark|median|ERROR'

static_figures
