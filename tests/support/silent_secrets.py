#!/usr/bin/python3
"""Owns the Secret Service's bus name and never answers a call: a keyring stuck on an unlock prompt."""
import sys
import time

import dbus

bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
with open(sys.argv[1], "w") as ready:
    ready.write("ready\n")
# No main loop: calls queue unread until the bus goes away.
while True:
    time.sleep(1)
    if not bus.get_is_connected():
        break
