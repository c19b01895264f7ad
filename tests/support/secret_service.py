#!/usr/bin/python3
"""Talks to the Secret Service of the test's private bus as another client would.
   lock   locks the default collection (org.freedesktop.Secret.Service.Lock)
   items  prints how many of the program's items are unlocked and how many locked: "U L"
"""
import sys

import dbus

bus = dbus.SessionBus()
service = dbus.Interface(bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets"),
                         "org.freedesktop.Secret.Service")
if sys.argv[1] == "lock":
    locked, _prompt = service.Lock([service.ReadAlias("default")])
    sys.exit(0 if locked else 1)
unlocked, locked = service.SearchItems({"server": "KuveltaVeresiye", "user": "smtp_password"})
print(len(unlocked), len(locked))
