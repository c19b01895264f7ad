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
-- Covers an account's sums and dates, so its kept figures are rebuilt from the index alone.
CREATE INDEX IF NOT EXISTS idx_hareketler_cari_toplam ON hareketler (cari_id, tarih, islem_turu, tutar);
-- An account's transactions newest first (the row id breaks ties within a date).
CREATE INDEX IF NOT EXISTS idx_hareketler_cari_tarih ON hareketler (cari_id, tarih);
CREATE INDEX IF NOT EXISTS idx_ayarlar_anahtar ON ayarlar (anahtar);

-- Each account's debt sum, credit sum and latest date, kept true by the triggers below so that the
-- account list and the status bar do not aggregate the whole ledger on every keystroke. A write adds or
-- takes away its own row only, and in integers, so the sums neither drift nor depend on the order of the
-- writes: an amount counts in whole kuruş (kurus) plus what it holds below that, in units of 2^-40 and
-- 2^-80 lira (artik, ince). Debts and payments of the same amounts so leave exactly zero, and one amount
-- alone comes back exactly. Amounts beyond 1e12 lira, which no ledger of ours holds, are added as they
-- are (iri). The latest date is looked up in the date index. An account without transactions has no row
-- here. The owning company is repeated so the company-wide sums read this table alone; it is null while
-- no account row has the id.
CREATE TABLE IF NOT EXISTS cari_toplamlari (
    cari_id INTEGER PRIMARY KEY,
    toplam_borc REAL NOT NULL,
    toplam_alacak REAL NOT NULL,
    son_islem TEXT,
    firma_id INTEGER,
    satir INTEGER NOT NULL,
    borc_kurus INTEGER NOT NULL,
    alacak_kurus INTEGER NOT NULL,
    borc_artik INTEGER NOT NULL,
    alacak_artik INTEGER NOT NULL,
    borc_ince INTEGER NOT NULL,
    alacak_ince INTEGER NOT NULL,
    borc_iri REAL NOT NULL,
    alacak_iri REAL NOT NULL
);

-- Each company's figures per stored date text: the statistics group a few rows per day instead of every
-- transaction, and every date test they make (the month of the date, a date range) sees the same text
-- the transactions hold. Rows whose account is missing count for no company (nor rows without a date,
-- which only a file made elsewhere can hold). The sums are running sums, kept by adding and taking away
-- each row's amount; a sum goes back to exactly zero with the last row of its kind.
CREATE TABLE IF NOT EXISTS gunluk_toplamlar (
    firma_id INTEGER NOT NULL,
    tarih NOT NULL,
    satir INTEGER NOT NULL,
    borc_satir INTEGER NOT NULL,
    alacak_satir INTEGER NOT NULL,
    borc REAL NOT NULL,
    alacak REAL NOT NULL,
    hacim REAL NOT NULL,
    PRIMARY KEY (firma_id, tarih)
);

-- The kept totals made afresh. Amounts that are not whole kuruş, and those beyond 1e12, are few: their
-- parts are summed apart, from those rows alone.
CREATE VIEW IF NOT EXISTS cari_toplam_hesabi AS
SELECT cari_id, borc_kurus / 100.0 + (borc_artik + borc_ince / 1099511627776.0) / 1099511627776.0 + borc_iri AS toplam_borc,
       alacak_kurus / 100.0 + (alacak_artik + alacak_ince / 1099511627776.0) / 1099511627776.0 + alacak_iri AS toplam_alacak,
       son_islem, firma_id, satir, borc_kurus, alacak_kurus, borc_artik, alacak_artik, borc_ince, alacak_ince, borc_iri,
       alacak_iri
FROM (SELECT t.*, ifnull(bh, 0) AS borc_artik, ifnull(ah, 0) AS alacak_artik, ifnull(bl, 0) AS borc_ince,
             ifnull(al, 0) AS alacak_ince, ifnull(bi, 0.0) AS borc_iri, ifnull(ai, 0.0) AS alacak_iri
      FROM (SELECT cari_id, MAX(tarih) AS son_islem, (SELECT firma_id FROM cariler WHERE id = h.cari_id) AS firma_id,
                   COUNT(*) AS satir,
                   TOTAL(CASE WHEN islem_turu = 'BORC' AND abs(tutar) <= 1e12 THEN CAST(round(tutar * 100) AS INTEGER) END)
                       AS borc_kurus,
                   TOTAL(CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND abs(tutar) <= 1e12
                              THEN CAST(round(tutar * 100) AS INTEGER) END) AS alacak_kurus
            FROM hareketler h GROUP BY cari_id) AS t
      LEFT JOIN (SELECT cari_id, TOTAL(b * h) AS bh, TOTAL(a * h) AS ah, TOTAL(b * l) AS bl, TOTAL(a * l) AS al,
                        TOTAL(b * i) AS bi, TOTAL(a * i) AS ai
                 FROM (SELECT *, CAST((r * 1099511627776.0 - h) * 1099511627776.0 AS INTEGER) AS l
                       FROM (SELECT *, CAST(r * 1099511627776.0 AS INTEGER) AS h
                             FROM (SELECT cari_id, islem_turu = 'BORC' AS b, islem_turu IN ('ALACAK', 'TAHSILAT') AS a,
                                          CASE WHEN abs(tutar) <= 1e12
                                               THEN tutar - CAST(round(tutar * 100) AS INTEGER) / 100.0 ELSE 0.0 END AS r,
                                          CASE WHEN abs(tutar) > 1e12 AND abs(tutar) <= 1.7976931348623157e308
                                               THEN tutar ELSE 0.0 END AS i
                                   FROM hareketler
                                   WHERE abs(tutar) > 1e12 OR tutar - CAST(round(tutar * 100) AS INTEGER) / 100.0 <> 0)))
                 GROUP BY cari_id) USING (cari_id));

-- One transaction added to (yon 1) or taken away from (yon -1) its account's kept totals and its day's
-- figures: the triggers on hareketler write their rows into the first view, whose trigger keeps the day
-- and splits the amount (b and a: yon for a debt or a payment, else 0; then the parts above) into the
-- second. Neither ever holds a row. A day's sum goes back to exactly zero with the last row of its kind.
CREATE VIEW IF NOT EXISTS toplam_farki AS
SELECT 0 AS cari_id, 0 AS yon, '' AS tarih, '' AS islem_turu, 0.0 AS tutar WHERE 0;
CREATE VIEW IF NOT EXISTS toplam_parcasi AS
SELECT 0 AS cari_id, 0 AS yon, 0 AS b, 0 AS a, 0 AS k, 0 AS h, 0 AS l, 0.0 AS i WHERE 0;

-- A change to one day of a company's figures (counts and sums, signed); a day left without rows goes.
CREATE VIEW IF NOT EXISTS gun_farki AS
SELECT 0 AS firma_id, '' AS tarih, 0 AS satir, 0 AS borc_satir, 0 AS alacak_satir, 0.0 AS borc, 0.0 AS alacak,
       0.0 AS hacim WHERE 0;
CREATE TRIGGER IF NOT EXISTS trg_gun_farki INSTEAD OF INSERT ON gun_farki
BEGIN
    INSERT INTO gunluk_toplamlar (firma_id, tarih, satir, borc_satir, alacak_satir, borc, alacak, hacim)
    VALUES (NEW.firma_id, NEW.tarih, NEW.satir, NEW.borc_satir, NEW.alacak_satir, NEW.borc, NEW.alacak, NEW.hacim)
    ON CONFLICT (firma_id, tarih) DO UPDATE SET
        satir = satir + excluded.satir, borc_satir = borc_satir + excluded.borc_satir,
        alacak_satir = alacak_satir + excluded.alacak_satir,
        borc = CASE WHEN borc_satir + excluded.borc_satir = 0 THEN 0.0 ELSE borc + excluded.borc END,
        alacak = CASE WHEN alacak_satir + excluded.alacak_satir = 0 THEN 0.0 ELSE alacak + excluded.alacak END,
        hacim = hacim + excluded.hacim;
    DELETE FROM gunluk_toplamlar WHERE firma_id = NEW.firma_id AND tarih = NEW.tarih AND satir <= 0;
END;

-- All of an account's rows added to (yon 1) or taken from (yon -1) a company's day figures.
CREATE VIEW IF NOT EXISTS hesap_gun_farki AS SELECT 0 AS cari_id, 0 AS firma_id, 0 AS yon WHERE 0;
CREATE TRIGGER IF NOT EXISTS trg_hesap_gun_farki INSTEAD OF INSERT ON hesap_gun_farki
BEGIN
    INSERT INTO gun_farki
    SELECT NEW.firma_id, tarih, NEW.yon * COUNT(*), NEW.yon * SUM(islem_turu = 'BORC'),
           NEW.yon * SUM(islem_turu IN ('ALACAK', 'TAHSILAT')), NEW.yon * TOTAL(CASE WHEN islem_turu = 'BORC' THEN tutar END),
           NEW.yon * TOTAL(CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') THEN tutar END), NEW.yon * TOTAL(tutar)
    FROM hareketler WHERE cari_id = NEW.cari_id AND NEW.firma_id IS NOT NULL AND tarih IS NOT NULL GROUP BY tarih;
END;

CREATE TRIGGER IF NOT EXISTS trg_toplam_farki INSTEAD OF INSERT ON toplam_farki
BEGIN
    INSERT INTO toplam_parcasi
    SELECT NEW.cari_id, NEW.yon, NEW.yon * (NEW.islem_turu = 'BORC'), NEW.yon * (NEW.islem_turu IN ('ALACAK', 'TAHSILAT')),
           ifnull(k, 0), ifnull(h, 0), ifnull(CAST((r * 1099511627776.0 - h) * 1099511627776.0 AS INTEGER), 0),
           CASE WHEN k IS NULL AND abs(NEW.tutar) <= 1.7976931348623157e308 THEN NEW.tutar ELSE 0.0 END
    FROM (SELECT *, CAST(r * 1099511627776.0 AS INTEGER) AS h
          FROM (SELECT k, NEW.tutar - k / 100.0 AS r
                FROM (SELECT CASE WHEN abs(NEW.tutar) <= 1e12 THEN CAST(round(NEW.tutar * 100) AS INTEGER) END AS k)));
    INSERT INTO gun_farki
    SELECT firma_id, NEW.tarih, NEW.yon, NEW.yon * (NEW.islem_turu = 'BORC'),
           NEW.yon * (NEW.islem_turu IN ('ALACAK', 'TAHSILAT')), CASE WHEN NEW.islem_turu = 'BORC' THEN NEW.yon * NEW.tutar ELSE 0.0 END,
           CASE WHEN NEW.islem_turu IN ('ALACAK', 'TAHSILAT') THEN NEW.yon * NEW.tutar ELSE 0.0 END, NEW.yon * NEW.tutar
    FROM cariler WHERE id = NEW.cari_id AND firma_id IS NOT NULL AND NEW.tarih IS NOT NULL;
END;

CREATE TRIGGER IF NOT EXISTS trg_toplam_parcasi INSTEAD OF INSERT ON toplam_parcasi
BEGIN
    INSERT INTO cari_toplamlari
    SELECT NEW.cari_id, 0.0, 0.0, NULL, (SELECT firma_id FROM cariler WHERE id = NEW.cari_id), 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0
    WHERE 1 ON CONFLICT DO NOTHING;
    UPDATE cari_toplamlari
    SET satir = satir + NEW.yon, son_islem = (SELECT MAX(tarih) FROM hareketler WHERE cari_id = NEW.cari_id),
        borc_kurus = borc_kurus + NEW.b * NEW.k, alacak_kurus = alacak_kurus + NEW.a * NEW.k,
        borc_artik = borc_artik + NEW.b * NEW.h, alacak_artik = alacak_artik + NEW.a * NEW.h,
        borc_ince = borc_ince + NEW.b * NEW.l, alacak_ince = alacak_ince + NEW.a * NEW.l,
        borc_iri = borc_iri + NEW.b * NEW.i, alacak_iri = alacak_iri + NEW.a * NEW.i
    WHERE cari_id = NEW.cari_id;
    UPDATE cari_toplamlari
    SET toplam_borc = borc_kurus / 100.0 + (borc_artik + borc_ince / 1099511627776.0) / 1099511627776.0 + borc_iri,
        toplam_alacak = alacak_kurus / 100.0 + (alacak_artik + alacak_ince / 1099511627776.0) / 1099511627776.0 + alacak_iri
    WHERE cari_id = NEW.cari_id;
    DELETE FROM cari_toplamlari WHERE cari_id = NEW.cari_id AND satir = 0;
END;

CREATE VIEW IF NOT EXISTS gunluk_toplam_hesabi AS
SELECT c.firma_id AS firma_id, h.tarih AS tarih, COUNT(*) AS satir, SUM(h.islem_turu = 'BORC') AS borc_satir,
       SUM(h.islem_turu IN ('ALACAK', 'TAHSILAT')) AS alacak_satir,
       TOTAL(CASE WHEN h.islem_turu = 'BORC' THEN h.tutar END) AS borc,
       TOTAL(CASE WHEN h.islem_turu IN ('ALACAK', 'TAHSILAT') THEN h.tutar END) AS alacak, TOTAL(h.tutar) AS hacim
FROM hareketler h JOIN cariler c ON c.id = h.cari_id
WHERE c.firma_id IS NOT NULL AND h.tarih IS NOT NULL
GROUP BY c.firma_id, h.tarih;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_ekle AFTER INSERT ON hareketler
BEGIN
    INSERT INTO toplam_farki VALUES (NEW.cari_id, 1, NEW.tarih, NEW.islem_turu, NEW.tutar);
END;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_guncelle AFTER UPDATE OF cari_id, tarih, islem_turu, tutar
ON hareketler
BEGIN
    INSERT INTO toplam_farki
    VALUES (OLD.cari_id, -1, OLD.tarih, OLD.islem_turu, OLD.tutar), (NEW.cari_id, 1, NEW.tarih, NEW.islem_turu, NEW.tutar);
END;

-- An account is deleted before its transactions (in one transaction) and its figures go with it, so its
-- rows are then deleted without touching anything for each one.
CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_sil AFTER DELETE ON hareketler
WHEN EXISTS (SELECT 1 FROM cari_toplamlari WHERE cari_id = OLD.cari_id)
BEGIN
    INSERT INTO toplam_farki VALUES (OLD.cari_id, -1, OLD.tarih, OLD.islem_turu, OLD.tutar);
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_sil AFTER DELETE ON cariler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = OLD.id;
    INSERT INTO hesap_gun_farki VALUES (OLD.id, OLD.firma_id, -1);
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_ekle AFTER INSERT ON cariler
BEGIN
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
    INSERT INTO hesap_gun_farki VALUES (NEW.id, NEW.firma_id, 1);
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_guncelle AFTER UPDATE OF id, firma_id ON cariler
WHEN OLD.id IS NOT NEW.id OR OLD.firma_id IS NOT NEW.firma_id
BEGIN
    UPDATE cari_toplamlari SET firma_id = NULL WHERE cari_id = OLD.id;
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
    INSERT INTO hesap_gun_farki VALUES (OLD.id, OLD.firma_id, -1);
    INSERT INTO hesap_gun_farki VALUES (NEW.id, NEW.firma_id, 1);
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
