#!/usr/bin/python3
"""Reads one received message with Python's email package and prints what the tests check, as JSON.

The message is read under the strict policy, which raises on the first defect of the message's structure;
header defects (an undecodable byte, a malformed address) are gathered from every header, of the message and
of its parts. Both land in "defects", so a test that wants none sees each one by name. "long_lines" lists the
lines longer than 78 characters: the bodies are base64 in lines of 76, so each is a header line."""

import base64
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as source:
        raw = source.read()
    defects = []
    try:
        email.message_from_bytes(raw, policy=email.policy.strict)
    except Exception as error:  # the strict policy raises the defect itself
        defects.append("%s: %s" % (type(error).__name__, error))
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects += [str(d) for d in message.defects]
    for part in message.walk():
        for name, value in part.items():
            defects += ["%s: %s %s" % (name, type(d).__name__, d) for d in getattr(value, "defects", ())]
    sender = message["From"]
    to = message["To"]
    out = {
        "defects": defects,
        "long_lines": [line.decode("latin-1") for line in raw.split(b"\r\n") if len(line) > 78],
        "to_addresses": [a.addr_spec for a in to.addresses] if to else [],
        "to_names": [a.display_name for a in to.addresses] if to else [],
        "mime_version": str(message["MIME-Version"]),
        "content_type": message.get_content_type(),
        "from_name": sender.addresses[0].display_name if sender and sender.addresses else "",
        "from_address": sender.addresses[0].addr_spec if sender and sender.addresses else "",
        "to": str(message["To"]),
        "subject": str(message["Subject"]),
        "has_date": message["Date"] is not None,
        "has_message_id": message["Message-ID"] is not None,
        "crlf_only": b"\n" not in raw.replace(b"\r\n", b""),
        "parts": [],
    }
    # The unparsed header texts come from the compat32 reading, which leaves them as sent.
    raw_parts = email.message_from_bytes(raw).get_payload()
    for part, raw_part in zip(message.iter_parts(), raw_parts):
        out["parts"].append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset() or "",
            "transfer_encoding": str(part["Content-Transfer-Encoding"] or ""),
            "disposition": raw_part["Content-Disposition"] or "",
            "filename": part.get_filename() or "",
            "payload_base64": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
