-- Kuvelta Veresiye ledger schema. Runs at every start: each statement creates only what is missing.

CREATE TABLE IF NOT EXISTS firmalar (
    id INTEGER PRIMARY KEY,
    firma_adi TEXT NOT NULL,
    yetkili TEXT,
    telefon TEXT,
    adres TEXT,
    logo_yolu TEXT,
    aktif INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS cariler (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    firma_id INTEGER NOT NULL REFERENCES firmalar (id),
    cari_kodu TEXT NOT NULL,
    unvan TEXT NOT NULL,
    yetkili TEXT,
    telefon TEXT,
    email TEXT,
    adres TEXT,
    vergi_dairesi TEXT,
    vergi_no TEXT
);

CREATE TABLE IF NOT EXISTS hareketler (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cari_id INTEGER NOT NULL REFERENCES cariler (id),
    tarih DATE NOT NULL,
    islem_turu TEXT NOT NULL,
    tutar REAL NOT NULL DEFAULT 0,
    aciklama TEXT
);

CREATE TABLE IF NOT EXISTS ayarlar (
    id INTEGER PRIMARY KEY,
    anahtar TEXT NOT NULL,
    deger TEXT,
    firma_id INTEGER REFERENCES firmalar (id)
);

-- The account list is filtered by company and ordered by title.
CREATE INDEX IF NOT EXISTS idx_cariler_firma_unvan ON cariler (firma_id, unvan);
-- Covers an account's sums and latest date, so its totals are recomputed from the index alone, and
-- each account's date range for the monthly statistics.
CREATE INDEX IF NOT EXISTS idx_hareketler_cari_toplam ON hareketler (cari_id, tarih, islem_turu, tutar);
-- An account's transactions newest first (the row id breaks ties within a date).
CREATE INDEX IF NOT EXISTS idx_hareketler_cari_tarih ON hareketler (cari_id, tarih);
CREATE INDEX IF NOT EXISTS idx_ayarlar_anahtar ON ayarlar (anahtar);

-- Each account's debt sum, credit sum and latest date, kept true by the triggers below so that the
-- account list and the status bar do not aggregate the whole ledger on every keystroke. A change
-- recomputes the account's sums from its own rows: a running total of added and subtracted
-- floating-point amounts would drift. An account without transactions has no row here. The owning
-- company is repeated so the company-wide sums read this table alone; it is null while no account
-- row has the id.
CREATE TABLE IF NOT EXISTS cari_toplamlari (
    cari_id INTEGER PRIMARY KEY,
    toplam_borc REAL NOT NULL,
    toplam_alacak REAL NOT NULL,
    son_islem TEXT,
    firma_id INTEGER
);

CREATE VIEW IF NOT EXISTS cari_toplam_hesabi AS
SELECT cari_id,
       COALESCE(SUM(CASE WHEN islem_turu = 'BORC' THEN tutar END), 0) AS toplam_borc,
       COALESCE(SUM(CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') THEN tutar END), 0) AS toplam_alacak,
       MAX(tarih) AS son_islem,
       (SELECT firma_id FROM cariler WHERE cariler.id = hareketler.cari_id) AS firma_id
FROM hareketler
GROUP BY cari_id;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_ekle AFTER INSERT ON hareketler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = NEW.cari_id;
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id = NEW.cari_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_guncelle AFTER UPDATE OF cari_id, tarih, islem_turu, tutar
ON hareketler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id IN (OLD.cari_id, NEW.cari_id);
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id IN (OLD.cari_id, NEW.cari_id);
END;

-- An account is deleted before its transactions (in one transaction) and its totals row goes with
-- it, so its rows are then deleted without recomputing anything for each one.
CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_sil AFTER DELETE ON hareketler
WHEN EXISTS (SELECT 1 FROM cari_toplamlari WHERE cari_id = OLD.cari_id)
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = OLD.cari_id;
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id = OLD.cari_id;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_sil AFTER DELETE ON cariler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_ekle AFTER INSERT ON cariler
BEGIN
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_guncelle AFTER UPDATE OF id, firma_id ON cariler
BEGIN
    UPDATE cari_toplamlari SET firma_id = NULL WHERE cari_id = OLD.id;
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
END;

-- An amount is a finite number whoever writes the row: text would count as 0 in every sum, and an
-- infinite amount would make every total infinite. Triggers, unlike a column check, also guard
-- ledgers whose table was created by an earlier version.
CREATE TRIGGER IF NOT EXISTS trg_hareketler_tutar_ekle BEFORE INSERT ON hareketler
WHEN typeof(NEW.tutar) NOT IN ('real', 'integer') OR abs(NEW.tutar) > 1.7976931348623157e308
BEGIN
    SELECT RAISE(ABORT, 'Tutar sonlu bir sayı olmalıdır');
END;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_tutar_guncelle BEFORE UPDATE OF tutar ON hareketler
WHEN typeof(NEW.tutar) NOT IN ('real', 'integer') OR abs(NEW.tutar) > 1.7976931348623157e308
BEGIN
    SELECT RAISE(ABORT, 'Tutar sonlu bir sayı olmalıdır');
END;
