#!/usr/bin/env bash
# Sets up the machine, builds the project and runs the main job on the bundled demo data: real
# Outlook-format messages (tests/fixtures/msg). All per-user state goes under a fresh folder
# (TAMBER_ROOT), which the script names at the start and leaves for you to look at.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
build="$here/build"
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBER_TESTS=OFF >/dev/null

export TAMBER_ROOT="${TAMBER_ROOT:-$(mktemp -d "${TMPDIR:-/tmp}/tamber-demo-XXXXXX")}"
echo "Demo state folder: $TAMBER_ROOT"
host="$build/bin/tamber-mailhost"
profile="$TAMBER_ROOT/Profile"
corpus="$here/tests/fixtures/msg"

echo
echo "== A mail profile with the usual folders, filled with the demo messages"
"$host" --profile "$profile" create
"$host" --profile "$profile" mkdir "Inbox/Projects"
"$host" --profile "$profile" import Inbox "$corpus"/*.msg
"$host" --profile "$profile" import "Inbox/Projects" "$corpus/msgInMsg.msg" "$corpus/attachmentFiles.msg"
"$host" --profile "$profile" list
echo
"$host" --profile "$profile" list "Inbox/Projects"

echo
echo "== Moving a message to Deleted Items and exporting it again as a .msg file"
first="$("$host" --profile "$profile" list "Inbox/Projects" | awk '$1 ~ /^[0-9A-F]+$/ {print $1; exit}')"
moved="$("$host" --profile "$profile" move "$first" "Deleted Items")"
echo "moved, new entry id: $moved"
"$host" --profile "$profile" export "$moved" "$TAMBER_ROOT/exported.msg"
echo "exported: $(stat -c %s "$TAMBER_ROOT/exported.msg") bytes"

echo
echo "== Encrypting and decrypting every demo message with the archive's encryption library"
work="$TAMBER_ROOT/encrypted"
mkdir -p "$work"
for msg in "$corpus"/*.msg; do
  name="$(basename "$msg" .msg)"
  "$build/bin/bwenc_demo" "$msg" "$work/$name.enc" "$work/$name.dec" "demo passcode" 32
done

echo
echo "== Installing the add-in and running the mail client with it"
"$host" install-addin "$build/bin/TamberAddIn.so"
# The client loads the add-in through the registry, waits for its start-up, shows the toolbar,
# plays the user (press, type, a power broadcast) and shuts down once the add-in is idle.
"$host" --profile "$profile" run --press "Archive Now" --type "budget" --power 4 --exit-when-idle
echo
echo "The add-in's own options and log are under:"
echo "  $TAMBER_ROOT/AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2"

echo
echo "== The archive the run wrote"
guid_file="$(find "$TAMBER_ROOT" -path '*/Data/GUID.dat' -not -path "$profile/*" | head -n 1)"
if [ -z "$guid_file" ]; then
  echo "No archive was written: see the add-in's log above." >&2
  exit 1
fi
archive="$(dirname "$(dirname "$guid_file")")"
echo "Archive folder: $archive"
ls -l "$archive" "$archive/Data"
echo
echo "Archived messages (database Data/1):"
sqlite3 -header -column "$archive/Data/1" \
  "SELECT MessageID, substr(Subject, 1, 40) AS Subject, substr(Sender, 1, 24) AS Sender,
          MessageSize, Flags FROM TBWMessages ORDER BY MessageID;"
echo
word="attachments"
echo "Index hits for \"$word\" (database.row, as the search programs receive them):"
sqlite3 "$archive/FastFind.idx" \
  "SELECT docs.dbrow FROM ftext JOIN docs ON docs.docid = ftext.rowid WHERE ftext MATCH '$word';"
