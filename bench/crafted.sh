#!/usr/bin/env bash
# The inspector's cost on crafted files (bench/make_crafted_disk.cpp): for
# each kind at 1, 16 and 64 MiB, and for each of ruraza-inspect, --sectors,
# --json and --sectors --json, the median wall time against `cat` of the
# same file in a paired hyperfine run, the report's size and the peak
# memory, each against
# its target: at most 50 ms plus 0.1 s per MiB, 16 bytes per input byte plus
# 1 MiB, and 16 MB. Needs hyperfine and GNU time (/usr/bin/time); builds into
# build-bench/ (Release).
# Run from the top of a clone:  bash bench/crafted.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DRURAZA_BENCHMARK=ON >/dev/null
cmake --build "$top/build-bench" -j2 --target make_crafted_disk ruraza-inspect >/dev/null
inspect="$top/build-bench/ruraza-inspect"

median_ms() {  # FILE.csv ROW: the median of the command on ROW (1, 2, ...), in ms
  awk -F, -v row="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "median") c = i }
    NR == row + 1 { printf "%.1f", 1000 * $c }' "$1"
}

printf '%-20s %4s  %-17s %9s %9s %6s %9s %11s %11s %9s\n' kind MiB form 'time ms' 'cat ms' ratio \
  'target ms' 'report B' 'target B' 'peak KiB'
failed=0
for kind in shared-start long-walks overlapping-images whole-file-walks dense-tracks \
  empty-starts window-edge; do
  for mib in 1 16 64; do
    disk="$work/$kind-$mib.d88"
    "$top/build-bench/make_crafted_disk" "$kind" "$mib" "$disk"
    bytes=$(stat -c %s "$disk")
    for form in "" "--sectors" "--json" "--sectors --json"; do
      hyperfine -N --warmup 2 --runs 10 -i --export-csv "$work/run.csv" \
        "cat $disk" "$inspect $form $disk" >/dev/null 2>&1
      cat_ms=$(median_ms "$work/run.csv" 1)
      time_ms=$(median_ms "$work/run.csv" 2)
      # The inspector exits 1 for files whose outputs are incomplete.
      # shellcheck disable=SC2086  # the form is words
      report=$( { "$inspect" $form "$disk" || true; } | wc -c)
      # shellcheck disable=SC2086
      peak=$( { /usr/bin/time -f '%M' "$inspect" $form "$disk" >/dev/null || true; } 2>&1 | tail -1)
      target_ms=$((50 + 100 * mib))
      target_bytes=$((16 * bytes + 1048576))
      ratio=$(awk -v a="$time_ms" -v b="$cat_ms" 'BEGIN { printf "%.1f", a / b }')
      printf '%-20s %4s  %-17s %9s %9s %6s %9s %11s %11s %9s' "$kind" "$mib" "${form:-text}" \
        "$time_ms" "$cat_ms" "$ratio" "$target_ms" "$report" "$target_bytes" "$peak"
      if awk -v t="$time_ms" -v m="$target_ms" 'BEGIN { exit !(t > m) }' ||
        [ "$report" -gt "$target_bytes" ] || [ "$peak" -ge 15625 ]; then
        printf '  OVER\n'
        failed=1
      else
        printf '\n'
      fi
    done
  done
done
exit "$failed"
