#!/usr/bin/env bash
# Builds the benchmarks and runs them: all of them, or those named on the command line
# (bench/run.sh poll_bench). Run as root: the benchmarks build a network namespace of their own
# with the route emulator. The build goes to build-bench/ (TARVELIN_BENCH_BUILD to change it).
# At the end one table sums up every benchmark's figures against their targets.
# TARVELIN_BENCH_BEFORE names the build directory of an earlier commit (configured with
# -DTARVELIN_BENCH=ON and built): poll_bench and footprint_bench then run its children beside
# this build's in the same run, for figures before and after a change.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVELIN_BENCH_BUILD:-$root/build-bench}
source "$root/scripts/setup.sh"

# The peers the benchmarks are held against, `column` for the summary, and Qt Charts, which
# timeline_bench holds the painted timeline chart against.
BENCH_PACKAGES=(mtr-tiny fping iputils-ping traceroute bsdextrautils qt6-charts-dev libqt6opengl6-dev)

if [[ $(id -u) -ne 0 ]]; then
  echo "bench/run.sh: run as root (the benchmarks enter a network namespace of their own)" >&2
  exit 2
fi
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"

cmake -S "$root" -B "$build" -G Ninja -DTARVELIN_BENCH=ON >/dev/null
if [[ $# -gt 0 ]]; then
  ninja -C "$build" "$@"
else
  ninja -C "$build" benchmarks
fi

table=$(mktemp)
trap 'rm -f "$table"' EXIT
export TARVELIN_BENCH_TABLE=$table

status=0
while IFS= read -r program; do
  [[ -n $program ]] || continue
  name=$(basename "$program")
  if [[ $# -gt 0 ]] && [[ " $* " != *" $name "* ]]; then
    continue
  fi
  echo "== $name"
  before=()
  if [[ -n ${TARVELIN_BENCH_BEFORE:-} ]] && [[ $name == poll_bench || $name == footprint_bench ]]; then
    before=(--before "$TARVELIN_BENCH_BEFORE/bench/${name%_bench}/$name")
  fi
  "$program" "${before[@]}" || status=$?
done < "$build/bench/benchmarks.txt"

echo
echo "== Summary"
{
  printf 'measure\ttarvelin\treference\tratio\ttarget\tverdict\n'
  cat "$table"
} | column -t -s $'\t'
exit "$status"
