#!/usr/bin/python3
"""Walks the running program through the accessibility bus as a screen reader does: the setup wizard, the
login, the main window, the guide, the account dialog, the detail window and the transaction dialog.
Every focusable control must be announced by a plain, non-empty name. Run by accessibility_walk.sh."""

import os
import re
import subprocess
import sys
import time

import pyatspi

MARKUP = re.compile(r"<\s*/?\s*[a-zA-Z][^>]*>|&(?:lt|gt|amp|quot|nbsp|#\d+);")
APP_NAME = "Kuvelta Veresiye 2.0"
PASSWORD = "gizli123"
failures = []
walked = 0


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def children(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield child


def descendants(obj):
    for child in children(obj):
        yield child
        yield from descendants(child)


def wait_for(find, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes under the walk while windows open and close
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    raise SystemExit(f"FAIL: {what} did not appear")


def application():
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        return next((app for app in children(desktop) if app.name == APP_NAME), None)

    return wait_for(find, "the program on the accessibility bus")


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def window(app, title):
    """The shown top-level window whose title is (or, for a callable, matches) title."""
    match = title if callable(title) else (lambda name: name == title)
    return wait_for(lambda: next((w for w in children(app) if match(w.name) and showing(w)), None), f"window {title}")


def control(root, role, name):
    def find():
        return next(
            (o for o in descendants(root) if o.getRoleName() == role and o.name == name and showing(o)), None
        )

    return wait_for(find, f"{role} {name!r}")


def announced(obj):
    """What a screen reader says for a control: the labels it is labelled by, then its own name. A drop-down
    is named by its current entry, so its label comes through the relation."""
    labels = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name or "" for i in range(relation.getNTargets())]
    return [*labels, obj.name or ""]


def walk(root, where):
    """Fails on every focusable control announced with no text or with markup."""
    global walked
    for obj in [root, *descendants(root)]:
        if not obj.getState().contains(pyatspi.STATE_FOCUSABLE):
            continue
        walked += 1
        parts = announced(obj)
        role = obj.getRoleName()
        if os.environ.get("WALK_VERBOSE"):
            print(f"{where}: {role} {parts!r}", file=sys.stderr)
        if not any(part.strip() for part in parts):
            fail(f"{where}: a focusable {role} has no name")
        elif any(MARKUP.search(part) for part in parts):
            fail(f"{where}: {role} is announced with markup: {parts!r}")


def press(obj):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() in ("press", "click")), 0)
    action.doAction(index)


def type_into(obj, text):
    obj.queryEditableText().setTextContents(text)


def answer_message(app, title):
    box = window(app, title)
    walk(box, f"message box {title!r}")
    press(control(box, "push button", "Tamam"))


def click(obj, times=1):
    """A real mouse click, for what opens a window of its own (an action would wait for it to close)."""
    x, y, width, height = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(
        ["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "--repeat",
         str(times), "--delay", "100", "1"],
        check=True,
        timeout=10,
    )


def keys(title, *arguments):
    """Real keystrokes into the window of that title."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, check=True, timeout=20).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True, timeout=10)
    subprocess.run(["xdotool", *arguments], check=True, timeout=20)


def typed_amounts(app, transaction):
    """An amount typed in the transaction dialog: the field says what it understood, refuses what it cannot
    read (the text stays, nothing is stored) and stores what it can."""
    def understood(start):
        return lambda: next((o for o in descendants(transaction)
                             if o.getRoleName() == "label" and o.name.startswith(start)), None)

    keys("Borç Ekle", "key", "ctrl+a")
    keys("Borç Ekle", "type", "--delay", "40", "1.250.50")
    wait_for(understood('"1.250.50" bir tutar olarak okunamadı'), "the refusal under the amount field")
    press(control(transaction, "push button", "Kaydet"))
    answer_message(app, "Uyarı")
    time.sleep(0.5)  # the box hands the focus back to the amount field
    keys("Borç Ekle", "key", "ctrl+a")
    keys("Borç Ekle", "type", "--delay", "40", "1250,50")
    wait_for(understood("Kaydedilecek tutar: ₺1,250.50"), "the understood amount under the field")
    press(control(transaction, "push button", "Kaydet"))
    answer_message(app, "Başarılı")


def main():
    app = application()

    wizard = window(app, "Kuvelta Veresiye 2.0 - Kurulum Sihirbazı")
    # Every page is in the tree, shown or not.
    walk(wizard, "wizard")
    labels = [o.name for o in descendants(wizard) if o.getRoleName() == "label"]
    if "Logo yüklenmedi" not in labels:
        fail(f"wizard: the empty logo preview is not announced as 'Logo yüklenmedi' (labels: {labels})")
    next_button = control(wizard, "push button", "İleri")
    # A press is an animated click: wait for each page before the next press.
    press(next_button)
    control(wizard, "label", "Firma Bilgileri (Adım 2/4)")
    type_into(control(wizard, "text", "Firma Adı"), "Erişim Ticaret")
    press(next_button)
    control(wizard, "label", "Logo Yükleme (Adım 3/4)")
    press(next_button)
    control(wizard, "label", "Güvenlik (Adım 4/4)")
    type_into(control(wizard, "password text", "Şifre"), PASSWORD)
    type_into(control(wizard, "password text", "Şifre Tekrar"), PASSWORD)
    finish = control(wizard, "push button", "Kurulumu Tamamla")
    walk(wizard, "wizard, password page")
    press(finish)
    answer_message(app, "Kurulum Tamamlandı")

    login = window(app, "Kuvelta Veresiye 2.0 - Giriş")
    walk(login, "login")
    type_into(control(login, "password text", "Şifre"), PASSWORD)
    press(control(login, "push button", "Giriş"))

    main_window = window(app, lambda name: name == "Kuvelta Veresiye 2.0 - Erişim Ticaret")
    walk(main_window, "main window")
    click(control(main_window, "menu item", "Yardım"))
    click(control(app, "menu item", "📖 Kullanım Kılavuzu"))
    guide = window(app, "Kuvelta Veresiye - Kullanım Kılavuzu")
    walk(guide, "guide")
    press(control(guide, "push button", "Kapat"))
    press(control(main_window, "push button", "+ Yeni Cari"))

    account = window(app, "Yeni Cari Ekle")
    walk(account, "account dialog")
    type_into(control(account, "text", "Cari Kodu *:"), "C-001")
    type_into(control(account, "text", "Ünvan *:"), "Deniz Market")
    press(control(account, "push button", "Kaydet"))
    answer_message(app, "Başarılı")

    cell = control(main_window, "table cell", "Deniz Market")
    walk(main_window, "main window with an account")
    click(cell, times=2)

    detail = window(app, lambda name: name.startswith("Cari Detay"))
    walk(detail, "detail window")
    press(control(detail, "push button", "+ Borç"))

    transaction = window(app, "Borç Ekle")
    walk(transaction, "transaction dialog")
    typed_amounts(app, transaction)
    # Stored as understood: the detail window lists it.
    control(detail, "table cell", "1,250.50")

    if walked == 0:
        fail("no focusable control was found")
    if failures:
        print(f"{len(failures)} control(s) announced wrongly", file=sys.stderr)
        return 1
    print(f"PASS: {walked} focusable controls in 7 windows are announced by plain names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
