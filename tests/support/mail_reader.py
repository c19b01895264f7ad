#!/usr/bin/python3
"""Reads one received message with Python's email package and prints what the tests check, as JSON."""

import base64
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as source:
        raw = source.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    sender = message["From"]
    out = {
        "defects": [str(d) for d in message.defects],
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
