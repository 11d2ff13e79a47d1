#!/usr/bin/env bash
# Prints the performance figures of the README for this machine: instruction
# counts (callgrind), median wall time (hyperfine), peak memory (GNU time)
# and the Google Benchmark results. Needs valgrind, hyperfine, /usr/bin/time
# and libbenchmark-dev. Run from the top of a clone:  bash bench/figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRURAZA_BENCHMARK=ON >/dev/null
cmake --build build-bench -j2 >/dev/null
bin="$PWD/build-bench/ruraza"
disk="$PWD/build-bench/sample.d88"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}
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

"$OLDPWD/build-bench/d88_benchmark" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>&1 | grep -E 'Benchmark|median|ERROR'
