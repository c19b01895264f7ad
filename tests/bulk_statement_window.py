#!/usr/bin/python3
"""Drives the real program through the accessibility bus to the bulk statement window: first-run setup,
login, debtors written into the ledger from outside, then "Raporlar" -> "📧 Toplu Ekstre Gönder". The
window must list every debtor, mark the one without an address, and announce its controls by plain names.
Run by bulk_statement_window.sh with the ledger's path in LEDGER."""

import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accessibility_walk as walk  # noqa: E402

DEBTORS = [("T-001", "Deniz Market", "deniz@example.test", 1250.0, 120),
           ("T-002", "Yıldız Büfe", None, 300.0, 45),
           ("T-003", "Çınar Kırtasiye", "cinar@example.test", 75.5, 5)]


def seed(path):
    """Writes the debtors as the program would: the kept totals follow by the ledger's own triggers."""
    with sqlite3.connect(path, timeout=10) as db:
        firma = db.execute("SELECT id FROM firmalar ORDER BY id LIMIT 1").fetchone()[0]
        for code, title, email, amount, days in DEBTORS:
            cari = db.execute("INSERT INTO cariler (firma_id, cari_kodu, unvan, email) VALUES (?, ?, ?, ?)",
                              (firma, code, title, email)).lastrowid
            db.execute("INSERT INTO hareketler (cari_id, tarih, islem_turu, tutar) "
                       "VALUES (?, date('now', 'localtime', ?), 'BORC', ?)", (cari, f"-{days} days", amount))


def main():
    app = walk.application()
    wizard = walk.window(app, "Kuvelta Veresiye 2.0 - Kurulum Sihirbazı")
    next_button = walk.control(wizard, "push button", "İleri")
    walk.press(next_button)
    walk.control(wizard, "label", "Firma Bilgileri (Adım 2/4)")
    walk.type_into(walk.control(wizard, "text", "Firma Adı"), "Toplu Ticaret")
    walk.press(next_button)
    walk.control(wizard, "label", "Logo Yükleme (Adım 3/4)")
    walk.press(next_button)
    walk.control(wizard, "label", "Güvenlik (Adım 4/4)")
    walk.type_into(walk.control(wizard, "password text", "Şifre"), walk.PASSWORD)
    walk.type_into(walk.control(wizard, "password text", "Şifre Tekrar"), walk.PASSWORD)
    walk.press(walk.control(wizard, "push button", "Kurulumu Tamamla"))
    walk.answer_message(app, "Kurulum Tamamlandı")

    login = walk.window(app, "Kuvelta Veresiye 2.0 - Giriş")
    walk.type_into(walk.control(login, "password text", "Şifre"), walk.PASSWORD)
    walk.press(walk.control(login, "push button", "Giriş"))
    main_window = walk.window(app, lambda name: name == "Kuvelta Veresiye 2.0 - Toplu Ticaret")

    seed(os.environ["LEDGER"])
    walk.click(walk.control(main_window, "menu item", "Raporlar"))
    walk.click(walk.control(app, "menu item", "📧 Toplu Ekstre Gönder"))
    bulk = walk.window(app, "Toplu Ekstre Gönder")
    for _, title, _, _, _ in DEBTORS:
        walk.control(bulk, "table cell", title)
    walk.control(bulk, "table cell", "⚠ E-posta adresi yok")
    walk.control(bulk, "table cell", "1,250.00")
    walk.control(bulk, "table cell", "90+ Gün")
    walk.walk(bulk, "bulk statement window")
    walk.press(walk.control(bulk, "push button", "Kapat"))

    if walk.failures:
        print(f"{len(walk.failures)} problem(s) in the bulk statement window", file=sys.stderr)
        return 1
    print("PASS: the bulk statement window opens from the menu, lists the debtors and announces its controls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
