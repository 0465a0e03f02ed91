#!/usr/bin/env bash
# Import benchmark of the mail host (Release build): generates a Maildir of realistic mail
# (scripts/make-test-mail.py), imports it into a fresh profile with "tamber-mailhost import" and
# prints messages per second and the peak resident memory of the import; then it imports the same
# Maildir once more (every message already there) and prints that import's peak memory, which must
# not grow with the folder's size more than the first one's does. Then it imports, each into
# a profile of its own, three single messages that are hostile to memory (a 50 MB Subject line, a
# 50 MB header field, a 287 MB message with a large attachment) and prints each one's peak memory
# against its size; IMPORT_BENCH_LARGE=0 leaves them out. Not run by CI.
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
import os, subprocess, sys, tempfile, time
host, profile, maildir, count, size = sys.argv[1:6]

def run_import():
    """The import's output, wall time and its own peak RSS in MB."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        start = time.monotonic()
        child = subprocess.Popen([host, "--profile", profile, "import", "Inbox", maildir],
                                 stdout=out, stderr=err, text=True)
        _, status, usage = os.wait4(child.pid, 0)  # this child's own peak, not the largest so far
        seconds = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        if os.waitstatus_to_exitcode(status) != 0:
            print(err.read().strip(), file=sys.stderr)
            sys.exit(1)
        return out.read().strip(), seconds, usage.ru_maxrss / 1024.0

summary, seconds, peak = run_import()
print(summary)
print("import of %s messages (%s on disk): %.1f s wall, %.0f messages/s, peak RSS %.1f MB"
      % (count, size, seconds, int(count) / seconds, peak))
summary, seconds, peak = run_import()
print(summary)
print("second import of the same %s messages (all already there): %.1f s wall, peak RSS %.1f MB"
      % (count, seconds, peak))
PY

[ "${IMPORT_BENCH_LARGE:-1}" = 0 ] && exit 0
python3 - "$host" "$work" <<'PY'
import base64, os, resource, subprocess, sys
host, work = sys.argv[1:3]
MB = 1024 * 1024

def head(subject, extra=""):
    return ("From: a@example.com\nTo: b@example.org\nSubject: %s\nMessage-ID: <%d@bench>\n%s"
            % (subject, len(subject), extra))

def write(name, parts):
    path = os.path.join(work, name)
    with open(path, "wb") as out:
        for part in parts:
            out.write(part if isinstance(part, bytes) else part.encode())
    return path

words = ("lorem ipsum dolor sit amet " * (50 * MB // 27 + 1))[:50 * MB]
chunk = base64.encodebytes(os.urandom(57 * 1024 * 16))  # 76-column lines
cases = [
    ("a 50 MB Subject line", write("subject.eml", [head(words), "\nbody\n"])),
    ("a 50 MB header field", write("header.eml", [head("long field", "X-Long: " + words + "\n"),
                                                  "\nbody\n"])),
    ("a 287 MB message", write("large.eml", [
        head("large", "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n"),
        "\n--b\nContent-Type: text/plain\n\nsee the attachment\n--b\n"
        "Content-Type: application/octet-stream; name=big.bin\n"
        "Content-Transfer-Encoding: base64\n\n"] +
        [chunk] * (287 * MB // len(chunk)) + ["--b--\n"])),
]
for what, path in cases:
    profile = path + ".profile"
    subprocess.run([host, "--profile", profile, "create"], stdout=subprocess.DEVNULL, check=True)
    with open(path + ".out", "w+") as out:
        child = subprocess.Popen([host, "--profile", profile, "import", "Inbox", path],
                                 stdout=out, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(child.pid, 0)  # this child's own peak, not the largest so far
        out.seek(0)
        summary = out.read().strip().split(": ", 1)[-1].split(", in")[0]
    size = os.path.getsize(path) / MB
    peak = usage.ru_maxrss / 1024.0
    print("%s (%.0f MB): %s; peak RSS %.0f MB (%.1f x the message)"
          % (what, size, summary, peak, peak / size))
    subprocess.run(["rm", "-rf", profile, path, path + ".out"])
PY
