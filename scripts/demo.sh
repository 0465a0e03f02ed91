#!/usr/bin/env bash
# Sets up the machine, builds the project and runs the main job on the bundled demo data (real
# Outlook-format messages in tests/fixtures/msg). All per-user state goes under a fresh folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
build="$here/build"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

export TAMBER_ROOT="${TAMBER_ROOT:-$(mktemp -d "${TMPDIR:-/tmp}/tamber-demo-XXXXXX")}"
echo "Demo state folder: $TAMBER_ROOT"
work="$TAMBER_ROOT/demo"
mkdir -p "$work"

echo "== Encrypting and decrypting every demo message with the encryption library"
for msg in "$here"/tests/fixtures/msg/*.msg; do
  name="$(basename "$msg" .msg)"
  "$build/bin/bwenc_demo" "$msg" "$work/$name.enc" "$work/$name.dec" "demo passcode" 32
done
