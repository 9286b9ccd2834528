#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time, the targets side by side. New inputs go to a work
# corpus in the build directory, so that later runs start where earlier ones
# stopped; the seed corpora under fuzz/corpus stay as they are. A crash or a
# failed check fails the script and leaves the input beside the target's log.
#
# Usage: fuzz/run-fuzz.sh [--if-available] [seconds per target] [target...]
#   --if-available  skip (exit 0) when clang or its fuzzer runtime is missing
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_JOBS (targets run
# at once, default the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

if_available=false
if [ "${1:-}" = "--if-available" ]; then
  if_available=true
  shift
fi
seconds=${1:-20}
shift || true
build_dir=${FUZZ_BUILD_DIR:-build/fuzz}
mkdir -p "$build_dir"
# Absolute, so that the paths given to the targets and in their logs stand
# on their own.
build_dir=$(cd "$build_dir" && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}

# Longest input per target: read_items reaches past the 32767-byte text
# limit (the line targets make their long lines themselves); numbers and
# names are short; the scan reads each input several times, and its block
# ends fall everywhere in a kilobyte.
declare -A max_len=(
  [parse_value]=300 [read_items]=40000 [read_line]=4096 [console_text]=4096 [dos_path]=512
  [scan_log]=1024 [load_history]=8192 [read_config]=4096 [read_speeds]=4096 [protocol_legend]=8192 [typed_answer]=2048
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

fuzzer_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
    >"$probe/probe.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}

if ! fuzzer_works; then
  if $if_available; then
    echo "fuzz: clang++ with the libFuzzer runtime is not installed; fuzzing skipped"
    exit 0
  fi
  if command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ $(clang++ -dumpversion) can't link a fuzzer: its runtime is missing" \
      "(Debian: libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev)" >&2
  else
    echo "fuzz: needs clang++ and its fuzzer runtime (Debian: clang, libclang-rt-N-dev of its version)" >&2
  fi
  exit 1
fi

if ! { cmake -S fuzz -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build_dir" -j "$jobs"; } >"$build_dir/build.log" 2>&1; then
  cat "$build_dir/build.log" >&2
  echo "fuzz: the build failed" >&2
  exit 1
fi

run_target() {
  local name=$1 work="$build_dir/runs/$1"
  mkdir -p "$work/corpus"
  local seeds="$PWD/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  local status=0
  TIMEFORMAT='%U %S'
  { time "$build_dir/fuzz_$name" -max_total_time="$seconds" -max_len="${max_len[$name]:-4096}" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/corpus" $seeds >"$work/log" 2>&1 || status=$?; } 2>"$work/cpu"
  echo "$status" >"$work/status"
}

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
running=0
for name in "${targets[@]}"; do
  [ -x "$build_dir/fuzz_$name" ] || { echo "fuzz: no target $name" >&2; exit 1; }
  rm -f "$build_dir/runs/$name/status"
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
printf '%-14s %8s %12s %8s  %s\n' target "cpu s" executions corpus result
for name in "${targets[@]}"; do
  work="$build_dir/runs/$name"
  status=$(cat "$work/status" 2>/dev/null || echo 1)
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$work/cpu" 2>/dev/null || echo "?")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  corpus=$(find "$work/corpus" -type f | wc -l)
  result=ok
  if [ "$status" != 0 ]; then
    result="FAILED (exit $status): see $work/log"
    failed=1
  fi
  printf '%-14s %8s %12s %8s  %s\n' "$name" "$cpu" "${runs:-?}" "$corpus" "$result"
done
if [ "$failed" != 0 ]; then
  for name in "${targets[@]}"; do
    work="$build_dir/runs/$name"
    [ "$(cat "$work/status" 2>/dev/null)" = 0 ] && continue
    echo "---- $name"
    grep -E -A 30 'ERROR|fuzz check failed|expected' "$work/log" | head -n 60 || tail -n 40 "$work/log"
    ls "$work"/crash-* "$work"/timeout-* "$work"/oom-* 2>/dev/null || true
  done
fi
exit "$failed"
