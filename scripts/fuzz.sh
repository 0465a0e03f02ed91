#!/usr/bin/env bash
# Builds the libFuzzer target for message files (CMake preset "fuzz", clang 14) and runs it for a
# fixed time. Outside CI. Usage: scripts/fuzz.sh [seconds=600] [extra libFuzzer options...], e.g.
# "-fork=4 -ignore_crashes=1" to use more cores and keep going after a finding.
# New inputs go to build-fuzz/corpus (seeded from tests/fuzz/corpus/msg); crashes to
# build-fuzz/crashes. FUZZ_TARGET=mime fuzzes the Internet-mail import instead (corpus
# build-fuzz/corpus-mime, seeded from tests/fuzz/corpus/mime), FUZZ_TARGET=container the unpacking
# of stored message containers (corpus build-fuzz/corpus-container, seeded from
# tests/fuzz/corpus/container), FUZZ_TARGET=query the search queries (corpus
# build-fuzz/corpus-query, seeded from tests/fuzz/corpus/query), FUZZ_TARGET=options the option
# files and the XML document class (corpus build-fuzz/corpus-options), FUZZ_TARGET=request the
# add-in's pipe requests and search request file (corpus build-fuzz/corpus-request). The last two
# write small files in a private root under TMPDIR for every input: TMPDIR=/dev/shm makes them
# several times faster.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true

"$here/scripts/setup.sh"
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
missing=()
for pkg in "${FUZZ_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cd "$here"
cmake --preset fuzz -Wno-dev >/dev/null
cmake --build --preset fuzz

work="$here/build-fuzz"
target="${FUZZ_TARGET:-msg}"
corpus="$work/corpus"
[ "$target" = msg ] || corpus="$work/corpus-$target"
mkdir -p "$corpus" "$work/crashes"
find "$here/tests/fuzz/corpus/$target" \( -name "*.msg" -o -name "*.eml" -o -name "*.container" \
  -o -name "*.query" -o -name "*.xml" -o -name "*.request" \) -print0 | xargs -0 -r cp -n -t "$corpus/"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
# A known leak inside libgsf on damaged directories (tests/fuzz/lsan.supp) would stop every run.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/tests/fuzz/lsan.supp}"
exec "$work/fuzz/${target}_fuzzer" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -max_len=262144 -timeout=20 -artifact_prefix="$work/crashes/" -print_final_stats=1 "$@"
