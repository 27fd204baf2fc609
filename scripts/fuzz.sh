#!/bin/sh
# scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...] — builds the fuzz targets with clang
# (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) in build-fuzz/ and runs one target
# over its corpus for SECONDS (default 60). The corpus grows in out/fuzz/corpus/TARGET, seeded
# from the seeds fuzz_seeds writes, fuzz/seeds/TARGET and the system's measurement files;
# findings go to out/fuzz/artifacts/TARGET/.
#   scripts/fuzz.sh --list            the targets
#   scripts/fuzz.sh --smoke [SECONDS] every target for SECONDS (default 5) over its seeds only
# Environment: FUZZ_BUILD (default build-fuzz), JOBS (build jobs, default 8), FUZZ_SKIP_BUILD=1
# (use the targets as built, for several runs at once).
set -eu
cd "$(dirname "$0")/.."

BUILD=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
JOBS=${JOBS:-8}
TARGETS="ini_fuzzer profile_table_fuzzer screen_fuzzer gamut_stream_fuzzer base64_fuzzer
profile_fuzzer driver_block_fuzzer cgats_fuzzer image_fuzzer prn_fuzzer options_fuzzer"

usage() {
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...] | --list | --smoke [SECONDS]" >&2
  exit 2
}

build() {
  [ -n "${FUZZ_SKIP_BUILD:-}" ] && return 0
  ./scripts/setup.sh
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DZEZIVO_FUZZ=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD" -j "$JOBS" --target fuzzers >/dev/null
  "$BUILD/fuzz/fuzz_seeds" "$BUILD/fuzz/seeds"
}

# The seed folders of a target (each exists).
seeds() {
  for d in "$BUILD/fuzz/seeds/$1" "$(pwd)/fuzz/seeds/$1"; do
    [ -d "$d" ] && printf '%s ' "$d"
  done
  if [ "$1" = cgats_fuzzer ] && ls /usr/share/color/icc/*.ti3 >/dev/null 2>&1; then
    mkdir -p "$BUILD/fuzz/seeds/system-ti3"
    cp /usr/share/color/icc/*.ti3 "$BUILD/fuzz/seeds/system-ti3/"
    printf '%s ' "$BUILD/fuzz/seeds/system-ti3"
  fi
}

# The longest input of a target: enough for its format's structures (a screen record and a
# driver block are padded by the target itself), short enough to keep the runs fast.
max_len() {
  case "$1" in
    ini_fuzzer) echo 512 ;;
    gamut_stream_fuzzer) echo 5400 ;;
    cgats_fuzzer | image_fuzzer) echo 4096 ;;
    driver_block_fuzzer) echo 2242 ;;
    options_fuzzer) echo 256 ;;
    *) echo 2048 ;;
  esac
}

# Options every run shares: the memory budget a reader must keep to, the dictionary.
options() {
  printf '%s ' -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=60 -print_final_stats=1 \
    "-max_len=$(max_len "$1")"
  [ -f "fuzz/dict/$1.dict" ] && printf '%s ' "-dict=$(pwd)/fuzz/dict/$1.dict"
  return 0
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

[ $# -ge 1 ] || usage
case "$1" in
  --list)
    for t in $TARGETS; do echo "$t"; done
    exit 0
    ;;
  --smoke)
    seconds=${2:-5}
    build
    for t in $TARGETS; do
      echo "fuzz: $t for $seconds s" >&2
      work=$(mktemp -d)
      # shellcheck disable=SC2046
      "$BUILD/fuzz/$t" $(options "$t") -max_total_time="$seconds" -artifact_prefix="$work/" \
        "$work" $(seeds "$t") 2>"$work/log" || { tail -n 40 "$work/log" >&2; exit 1; }
      rm -rf "$work"
    done
    exit 0
    ;;
esac

target=$1
shift
seconds=60
if [ $# -ge 1 ]; then
  seconds=$1
  shift
fi
echo "$TARGETS" | tr ' ' '\n' | grep -qx "$target" || usage
build
# Absolute paths: some targets change their working folder.
corpus="$(pwd)/out/fuzz/corpus/$target"
artifacts="$(pwd)/out/fuzz/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
# shellcheck disable=SC2046
exec "$BUILD/fuzz/$target" $(options "$target") -max_total_time="$seconds" \
  -artifact_prefix="$artifacts/" "$@" "$corpus" $(seeds "$target")
