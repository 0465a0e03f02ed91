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
echo "== Installing the add-in; its first start is answered through the set-up wizard"
"$host" install-addin "$build/bin/TamberAddIn.so"
archive="$TAMBER_ROOT/Archive"
passcode="demo passcode"
# The user's answers, one step a line: Next (12324), the archive folder (1005), a secured
# archive (1007) with its passcode typed twice (1008, 1046), then folders, dates, junk folders and
# access password as offered (all folders, all mail), and Finish (12325).
answers="$TAMBER_ROOT/wizard-answers.txt"
cat >"$answers" <<ANSWERS
click 12324
type 1005 $archive
check 1007 1
type 1008 $passcode
type 1046 $passcode
click 12324
click 12324
click 12324
click 12324
click 12324
click 12325
ANSWERS
# The client loads the add-in through the registry, waits for its start-up (the wizard), shows
# the toolbar, plays the user (press, type, a power broadcast, the Search button) and shuts down
# once the add-in is idle. The web search's page is "opened" by a recorder in place of a browser.
opened="$TAMBER_ROOT/opened-pages.txt"
opener="$TAMBER_ROOT/record-opened-page"
printf '#!/bin/sh\necho "$1" >> "%s"\n' "$opened" >"$opener"
chmod 700 "$opener"
TAMBER_OPENER="$opener" TAMBER_UI_ANSWERS="$answers" "$host" --profile "$profile" run \
  --press "Archive Now" --type "budget" --power 4 --press "Search" --exit-when-idle
echo
echo "== The Search button reached the search program installed beside the add-in"
sqlite3 -cmd ".timeout 10000" "$TAMBER_ROOT/registry/HKLM.db" "SELECT writefile('$TAMBER_ROOT/install-folder.txt', v.data)
  FROM vals v JOIN keys k ON k.id = v.key
  WHERE k.name = 'Tamber Archive for Outlook 2' AND v.name = 'Path';" >/dev/null
echo "Install folder named by the add-in's installation (App Paths):" \
  "$(iconv -f UTF-16LE -t UTF-8 "$TAMBER_ROOT/install-folder.txt" | tr -d '\0')"
for _ in $(seq 1 60); do [ -s "$opened" ] && break; sleep 0.5; done
if [ -s "$opened" ]; then
  echo "The tray program started the web search, which opened: $(head -n 1 "$opened")"
else
  echo "The web search did not open a page: see the logs under AppData/Roaming." >&2
fi
# The tray program stays as the first instance (with the web server): a second start ends them.
"$build/bin/TamberSearchforArchive" -shutdown
echo
echo "The add-in's own options and log are under:"
echo "  $TAMBER_ROOT/AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2"

echo
echo "== The archive the run wrote: $archive"
if [ ! -f "$archive/Data/GUID.dat" ]; then
  echo "No archive was written: see the add-in's log above." >&2
  exit 1
fi
ls -l "$archive" "$archive/Data"
echo
echo "Archived messages (database Data/1):"
sqlite3 -header -column "$archive/Data/1" \
  "SELECT MessageID, substr(Subject, 1, 40) AS Subject, substr(Sender, 1, 24) AS Sender,
          MessageSize, Flags FROM TBWMessages ORDER BY MessageID;"

echo
echo "== The first message's container, opened with 7-Zip and the archive key"
# The key is kept in Data/conf, encrypted with the passcode; tamber-archive-key reads it back.
key="$(printf '%s\n' "$passcode" | "$build/bin/tamber-archive-key" "$archive")"
container="$TAMBER_ROOT/first-message.zip"
sqlite3 "$archive/Data/1" \
  "SELECT writefile('$container', MessageData) FROM TBWMessagesData ORDER BY MessageID LIMIT 1;" \
  >/dev/null
7zz l -p"$key" "$container" | sed -n '/Date *Time *Attr/,$p'
7zz x -y -p"$key" -o"$TAMBER_ROOT/first-message" "$container" >/dev/null
echo "Extracted with the key: $(ls "$TAMBER_ROOT/first-message")"

echo
word="attachments"
echo "Index hits for \"$word\" (database.row, as the search programs receive them):"
sqlite3 "$archive/FastFind.idx" \
  "SELECT docs.dbrow FROM ftext JOIN docs ON docs.docid = ftext.rowid WHERE ftext MATCH '$word';"
