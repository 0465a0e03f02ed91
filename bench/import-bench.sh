#!/usr/bin/env bash
# Import benchmark of the mail host (Release build): generates a Maildir of realistic mail
# (scripts/make-test-mail.py), imports it into a fresh profile with "tamber-mailhost import" and
# prints messages per second and the peak resident memory of the import. Not run by CI.
# Usage: bench/import-bench.sh [MESSAGES (default 10000)] [BUILD_DIR (default ./build-bench)]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-10000}"
build="${2:-$here/build-bench}"

"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DTAMBER_TESTS=OFF >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/tamber-import-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TAMBER_ROOT="$work/root"
mkdir -p "$TAMBER_ROOT"

echo "Generating $count messages..."
python3 "$here/scripts/make-test-mail.py" "$work/Maildir" --count "$count" --seed 1
size="$(du -sh "$work/Maildir" | cut -f1)"
host="$build/bin/tamber-mailhost"
"$host" --profile "$work/profile" create >/dev/null

python3 - "$host" "$work/profile" "$work/Maildir" "$count" "$size" <<'PY'
import resource, subprocess, sys, time
host, profile, maildir, count, size = sys.argv[1:6]
start = time.monotonic()
result = subprocess.run([host, "--profile", profile, "import", "Inbox", maildir],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
seconds = time.monotonic() - start
peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(result.stdout.strip())
if result.returncode != 0:
    print(result.stderr.strip(), file=sys.stderr)
    sys.exit(result.returncode)
print("import of %s messages (%s on disk): %.1f s wall, %.0f messages/s, peak RSS %.1f MB"
      % (count, size, seconds, int(count) / seconds, peak_kb / 1024.0))
PY
