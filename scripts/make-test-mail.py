#!/usr/bin/env python3
"""Writes a Maildir of generated mail shaped like real mail, the same for the same seed.

Usage: scripts/make-test-mail.py OUT_DIR [--count N] [--seed S] [--subfolders K] [--mbox FILE]

OUT_DIR becomes a Maildir (cur/, new/, tmp/); with --subfolders K the messages are spread over the
top folder and K Maildir++ sub folders (".Projects", ".Lists.Dev", ...). With --mbox the same
messages go into one mbox file instead. Shape: text bodies of 2-40 KB (a third also as HTML, some
in ISO-8859-1 quoted-printable), one message in five with a 20-200 KB binary attachment, one in
500 with a 1-4 MB attachment, encoded-word subjects and names in several charsets, threads with
In-Reply-To and References, Received and Date headers. About 70% are read (Maildir "S" flag in
cur/, mbox "Status: RO"); the rest wait unread in new/. Every message has a unique Message-ID.
"""
import argparse
import base64
import email.header
import os
import quopri
import random
import sys

WORDS = ("archive message folder report meeting budget quarter server backup storage index "
         "search customer invoice project release review schedule network update policy "
         "the a of to and in for on with is are was be this that from by at as it we you "
         "please thanks regards note attached following below above next week monday today "
         "team office contract delivery order account password change request support").split()
ACCENTED = "Grüße Müller Ørsted Ångström café naïve Straße François Zoë déjà".split()
PEOPLE = [("Anna Berg", "anna.berg@example.com"), ("Jürgen Müller", "jm@example.org"),
          ("Carl Chen", "carl@example.net"), ("Dana Ortiz", "dana@example.com"),
          ("Émile Roux", "emile@example.fr"), ("Farah Khan", "farah@example.org"),
          ("Greta Nilsson", "greta@example.se"), ("Hiro Tanaka", "hiro@example.jp")]
FOLDERS = ["Projects", "Lists.Dev", "Lists.Announce", "Customers", "Archive.2025"]
ATTACHMENT_TYPES = [("application/pdf", ".pdf"), ("image/jpeg", ".jpg"), ("image/png", ".png"),
                    ("application/zip", ".zip"),
                    ("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx")]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
BASE_TIME = 1735689600  # 2025-01-01 00:00 UTC


def rfc2822_date(seconds, offset_minutes):
    import time
    t = time.gmtime(seconds + offset_minutes * 60)
    sign = "+" if offset_minutes >= 0 else "-"
    off = abs(offset_minutes)
    return "%s, %02d %s %04d %02d:%02d:%02d %s%02d%02d" % (
        DAYS[t.tm_wday], t.tm_mday, MONTHS[t.tm_mon - 1], t.tm_year, t.tm_hour, t.tm_min,
        t.tm_sec, sign, off // 60, off % 60)


def encoded(text, charset):
    if all(ord(c) < 128 for c in text):
        return text
    return email.header.Header(text, charset).encode()


def address(rng, person):
    name, addr = person
    charset = rng.choice(["utf-8", "iso-8859-1"]) if any(ord(c) > 127 for c in name) else None
    shown = encoded(name, charset) if charset else '"%s"' % name
    return "%s <%s>" % (shown, addr)


def paragraph_text(rng, size):
    words = []
    length = 0
    while length < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14)))
        if rng.random() < 0.05:
            line += " " + rng.choice(ACCENTED)
        words.append(line.capitalize() + ".")
        length += len(line) + 2
    return "\n".join(words) + "\n"


def b64_lines(data):
    text = base64.b64encode(data).decode("ascii")
    return "\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + "\n"


def make_message(rng, index, seed):
    sender = rng.choice(PEOPLE)
    to = rng.sample([p for p in PEOPLE if p != sender], rng.randint(1, 3))
    cc = rng.sample(PEOPLE, rng.randint(0, 2))
    sent = BASE_TIME + index * 600 + rng.randint(0, 599)
    offset = rng.choice([0, 60, 120, -300, 540])
    subject = "%s %s %d" % (rng.choice(WORDS).capitalize(), rng.choice(WORDS), index)
    charset = None
    if rng.random() < 0.2:
        subject += " " + rng.choice(ACCENTED)
        charset = rng.choice(["utf-8", "iso-8859-1", "iso-8859-15"])
    if index > 0 and rng.random() < 0.3:
        subject = "Re: " + subject
    msgid = "<gen.%d.%d@tamber.example>" % (seed, index)
    headers = [
        "Return-Path: <%s>" % sender[1],
        "Received: from mx.example.net (mx.example.net [192.0.2.%d])\n\tby mail.example.com "
        "with ESMTPS id %08x; %s" % (index % 250 + 1, index, rfc2822_date(sent + 7, 0)),
        "From: %s" % address(rng, sender),
        "To: %s" % ", ".join(address(rng, p) for p in to),
    ]
    if cc:
        headers.append("Cc: %s" % ", ".join(address(rng, p) for p in cc))
    headers += ["Subject: %s" % (encoded(subject, charset) if charset else subject),
                "Date: %s" % rfc2822_date(sent, offset), "Message-ID: %s" % msgid]
    if index > 0 and rng.random() < 0.3:
        parent = "<gen.%d.%d@tamber.example>" % (seed, rng.randrange(index))
        headers += ["In-Reply-To: %s" % parent, "References: %s" % parent]
    if rng.random() < 0.05:
        headers.append("X-Priority: 1 (Highest)")
    headers.append("MIME-Version: 1.0")

    text = paragraph_text(rng, rng.randint(2048, 40960))
    latin = rng.random() < 0.15
    if latin:
        body_part = ("Content-Type: text/plain; charset=iso-8859-1\n"
                     "Content-Transfer-Encoding: quoted-printable\n\n" +
                     quopri.encodestring(text.encode("iso-8859-1", "replace")).decode("ascii"))
    else:
        body_part = ("Content-Type: text/plain; charset=utf-8\n"
                     "Content-Transfer-Encoding: 8bit\n\n" + text)
    if rng.random() < 0.33:
        html = "<html><body>" + "".join(
            "<p>%s</p>" % line for line in text.splitlines()) + "</body></html>\n"
        body_part = ("Content-Type: multipart/alternative; boundary=\"alt-%d\"\n\n"
                     "--alt-%d\n%s\n--alt-%d\nContent-Type: text/html; charset=utf-8\n"
                     "Content-Transfer-Encoding: 8bit\n\n%s\n--alt-%d--\n" %
                     (index, index, body_part, index, html, index))

    attachment = None
    if index % 500 == 499:
        attachment = rng.randbytes(rng.randint(1 << 20, 4 << 20))
    elif rng.random() < 0.2:
        attachment = rng.randbytes(rng.randint(20 * 1024, 200 * 1024))
    if attachment is None:
        return ("\n".join(headers) + "\n" + body_part).encode("utf-8")
    mime, ext = rng.choice(ATTACHMENT_TYPES)
    name = "%s-%d%s" % (rng.choice(WORDS), index, ext)
    content = ("Content-Type: multipart/mixed; boundary=\"mix-%d\"\n\n"
               "This is a multi-part message in MIME format.\n--mix-%d\n%s\n--mix-%d\n"
               "Content-Type: %s; name=\"%s\"\nContent-Disposition: attachment; filename=\"%s\"\n"
               "Content-Transfer-Encoding: base64\n\n%s--mix-%d--\n" %
               (index, index, body_part, index, mime, name, name, b64_lines(attachment), index))
    return ("\n".join(headers) + "\n" + content).encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--subfolders", type=int, default=0)
    parser.add_argument("--mbox", help="write one mbox file instead of a Maildir")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    folders = [""] + ["." + name for name in FOLDERS[:max(0, min(args.subfolders, len(FOLDERS)))]]
    mbox = open(args.mbox, "wb") if args.mbox else None
    if not mbox:
        for folder in folders:
            for sub in ("cur", "new", "tmp"):
                os.makedirs(os.path.join(args.out, folder, sub), exist_ok=True)
    for index in range(args.count):
        data = make_message(rng, index, args.seed)
        read = rng.random() < 0.7
        if mbox:
            mbox.write(b"From generator@tamber.example Thu Jan  1 00:00:00 2025\n")
            if read:
                data = data.replace(b"MIME-Version: 1.0\n", b"Status: RO\nMIME-Version: 1.0\n", 1)
            # mboxrd quoting of body lines that look like separators
            data = data.replace(b"\nFrom ", b"\n>From ")
            mbox.write(data + b"\n")
            continue
        folder = folders[index % len(folders)]
        name = "%d.M%dP%d.generator" % (BASE_TIME + index * 600, index, args.seed)
        if read:
            path = os.path.join(args.out, folder, "cur", name + ":2,S")
        else:
            path = os.path.join(args.out, folder, "new", name)
        with open(path, "wb") as f:
            f.write(data)
    if mbox:
        mbox.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
