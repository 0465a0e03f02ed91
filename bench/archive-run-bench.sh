#!/usr/bin/env bash
# Benchmark of the archiving run as a user starts it (not run by CI). For each size it makes a
# Maildir of generated mail (scripts/make-test-mail.py), imports it into a fresh profile of the
# mail host, and runs the mail client with the add-in: the first start is answered through the
# set-up wizard (a secured archive, all folders, all mail) and "Archive Now" archives every
# message. It prints, per size:
#   - the run: messages/s by wall clock and by CPU, and the host's peak resident memory;
#   - the work no run can avoid over the same .msg bytes (deflate level 6, WinZip AES-256 key
#     derivation, encryption and authentication, one core) and the run's CPU as a multiple of it;
#   - when mu (Debian package maildir-utils) is there, "mu index" over the same Maildir, and the
#     run's wall rate as a multiple of mu's.
# and at the end the peak memories side by side, to show whether they stay flat.
#
# Usage: bench/archive-run-bench.sh [SIZES (default "5000 20000")] [BUILD_DIR (default ./build-bench)]
# As root it installs maildir-utils when mu is missing (TAMBER_BENCH_NO_MU=1 leaves mu out).
# Everything runs under nice in a temporary folder that is removed at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sizes="${1:-5000 20000}"
build="${2:-$here/build-bench}"

# A new build folder is a Release build; an existing one keeps its build type.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DTAMBER_BENCH=ON >/dev/null
else
  cmake -S "$here" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DTAMBER_BENCH=ON \
    >/dev/null
fi
nice cmake --build "$build" --parallel 4 --target tamber-mailhost TamberAddIn \
  bench_container_work >/dev/null
host="$build/bin/tamber-mailhost"

if [ -z "${TAMBER_BENCH_NO_MU:-}" ] && ! command -v mu >/dev/null && [ "$(id -u)" = 0 ] &&
  command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q maildir-utils >/dev/null 2>&1 || true
fi
use_mu=""
if [ -z "${TAMBER_BENCH_NO_MU:-}" ] && command -v mu >/dev/null; then use_mu=1; fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tamber-run-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# "wall user system peak-KB" of a command, its output kept in $work/last.out.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" nice "$@" >"$work/last.out" 2>&1 || {
    cat "$work/last.out" >&2
    return 1
  }
  cat "$work/time"
}

peaks=""
for count in $sizes; do
  run="$work/$count"
  mkdir -p "$run"
  export TAMBER_ROOT="$run/root"
  mkdir -p "$TAMBER_ROOT"
  profile="$run/profile"
  archive="$run/archive"
  echo "== $count messages"
  nice python3 "$here/scripts/make-test-mail.py" "$run/Maildir" --count "$count" --seed 1 >/dev/null
  "$host" --profile "$profile" create >/dev/null
  read -r wall _ _ _ < <(measure "$host" --profile "$profile" import Inbox "$run/Maildir")
  msg_mb="$(du -sm --apparent-size "$profile" | cut -f1)"
  echo "imported in ${wall} s: ${msg_mb} MB of .msg files"

  # The work no run can avoid, over the bytes the run is about to archive.
  read -r _ files _ bytes _ work_cpu _ deflate_cpu < <(nice "$build/bin/bench_container_work" "$profile")

  "$host" --profile "$profile" install-addin "$build/bin/TamberAddIn.so" >/dev/null
  answers="$run/answers.txt"
  # Next, the archive folder, a secured archive with its passcode twice, the other pages as
  # offered (all folders, all mail), Finish.
  printf '%s\n' "click 12324" "type 1005 $archive" "check 1007 1" "type 1008 bench passcode" \
    "type 1046 bench passcode" "click 12324" "click 12324" "click 12324" "click 12324" \
    "click 12324" "click 12325" >"$answers"
  read -r wall user system peak < <(TAMBER_UI_ANSWERS="$answers" measure "$host" \
    --profile "$profile" run --press "Archive Now" --exit-when-idle)
  rows=0
  for db in "$archive"/Data/[0-9]*; do
    rows=$((rows + $(sqlite3 "$db" "SELECT COUNT(*) FROM TBWMessages;")))
  done
  peaks="$peaks $count:$((peak / 1024))"
  python3 - "$count" "$rows" "$files" "$wall" "$user" "$system" "$peak" "$work_cpu" \
    "$deflate_cpu" <<'PY'
import sys
count, rows, files = (int(v) for v in sys.argv[1:4])
wall, user, system, peak, work, deflate = (float(v) for v in sys.argv[4:10])
cpu = user + system
print("archiving run: %d rows written; %.1f s wall, %.0f messages/s; %.1f s CPU, %.0f messages/s;"
      " peak RSS %.0f MB" % (rows, wall, count / wall, cpu, count / cpu, peak / 1024))
print("unavoidable work over the same %d files, one core: %.1f s CPU, %.0f messages/s "
      "(deflate alone %.1f s); the run's CPU is %.2f times it (goal at most 2)"
      % (files, work, files / work, deflate, cpu / work))
PY
  if [ -n "$use_mu" ]; then
    mu init --muhome="$run/mu" --maildir="$run/Maildir" >/dev/null 2>&1
    read -r mwall muser msystem mpeak < <(measure mu index --muhome="$run/mu")
    python3 - "$count" "$wall" "$mwall" "$muser" "$msystem" "$mpeak" <<'PY'
import sys
count = int(sys.argv[1])
wall, mwall, muser, msystem, mpeak = (float(v) for v in sys.argv[2:7])
print("mu index, same Maildir: %.1f s wall, %.0f messages/s; %.1f s CPU; peak RSS %.0f MB; "
      "the run's wall rate is %.2f times mu's (goal at least 3)"
      % (mwall, count / mwall, muser + msystem, mpeak / 1024, mwall / wall))
PY
  fi
  rm -rf "$run"
done
echo "== peak RSS of the run by size (MB):$peaks"
