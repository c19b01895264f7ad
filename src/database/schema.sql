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

-- Each company's figures per stored date text: the statistics group a few rows per day instead of every
-- transaction, and every date test they make (the month of the date, a date range) sees the same text
-- the transactions hold. Rows whose account is missing count for no company. Whole-kuruş amounts (all
-- an operator can type) are kept as exact integer counts of kuruş, so adding and taking away never
-- drifts; the rest (carried-over remainders) are running sums, reset to exactly zero with their last row.
CREATE TABLE IF NOT EXISTS gunluk_toplamlar (
    firma_id INTEGER NOT NULL,
    tarih NOT NULL,
    satir INTEGER NOT NULL,
    borc_kurus INTEGER NOT NULL,
    alacak_kurus INTEGER NOT NULL,
    hacim_kurus INTEGER NOT NULL,
    borc_kesirli INTEGER NOT NULL,
    alacak_kesirli INTEGER NOT NULL,
    hacim_kesirli INTEGER NOT NULL,
    borc_kesir REAL NOT NULL,
    alacak_kesir REAL NOT NULL,
    hacim_kesir REAL NOT NULL,
    PRIMARY KEY (firma_id, tarih)
);

-- Each transaction's share of the kept figures.
CREATE VIEW IF NOT EXISTS hareket_paylari AS
SELECT id, cari_id, tarih,
       CASE WHEN islem_turu = 'BORC' AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS borc_kurus,
       CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END
           AS alacak_kurus,
       CASE WHEN kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS hacim_kurus,
       islem_turu = 'BORC' AND NOT kurus AS borc_kesirli,
       islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus AS alacak_kesirli,
       NOT kurus AS hacim_kesirli,
       CASE WHEN islem_turu = 'BORC' AND NOT kurus THEN tutar ELSE 0.0 END AS borc_kesir,
       CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus THEN tutar ELSE 0.0 END AS alacak_kesir,
       CASE WHEN NOT kurus THEN tutar ELSE 0.0 END AS hacim_kesir
FROM (SELECT id, cari_id, tarih, islem_turu, tutar, abs(tutar) <= 1e12 AND round(tutar * 100) / 100 = tutar AS kurus
      FROM hareketler);

-- The kept figures computed afresh from the transactions: filling the tables, and the checks.
CREATE VIEW IF NOT EXISTS cari_toplam_hesabi AS
SELECT cari_id,
       COALESCE(SUM(CASE WHEN islem_turu = 'BORC' THEN tutar END), 0) AS toplam_borc,
       COALESCE(SUM(CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') THEN tutar END), 0) AS toplam_alacak,
       MAX(tarih) AS son_islem,
       (SELECT firma_id FROM cariler WHERE cariler.id = hareketler.cari_id) AS firma_id
FROM hareketler
GROUP BY cari_id;

CREATE VIEW IF NOT EXISTS gunluk_toplam_hesabi AS
SELECT c.firma_id AS firma_id, p.tarih AS tarih, COUNT(*) AS satir, SUM(p.borc_kurus) AS borc_kurus,
       SUM(p.alacak_kurus) AS alacak_kurus, SUM(p.hacim_kurus) AS hacim_kurus, SUM(p.borc_kesirli) AS borc_kesirli,
       SUM(p.alacak_kesirli) AS alacak_kesirli, SUM(p.hacim_kesirli) AS hacim_kesirli,
       TOTAL(p.borc_kesir) AS borc_kesir, TOTAL(p.alacak_kesir) AS alacak_kesir, TOTAL(p.hacim_kesir) AS hacim_kesir
FROM hareket_paylari p JOIN cariler c ON c.id = p.cari_id
WHERE c.firma_id IS NOT NULL
GROUP BY c.firma_id, p.tarih;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_ekle AFTER INSERT ON hareketler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = NEW.cari_id;
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id = NEW.cari_id;
    INSERT INTO gunluk_toplamlar (firma_id, tarih, satir, borc_kurus, alacak_kurus, hacim_kurus, borc_kesirli,
                                  alacak_kesirli, hacim_kesirli, borc_kesir, alacak_kesir, hacim_kesir)
    SELECT c.firma_id, p.tarih, 1, p.borc_kurus, p.alacak_kurus, p.hacim_kurus, p.borc_kesirli, p.alacak_kesirli,
           p.hacim_kesirli, p.borc_kesir, p.alacak_kesir, p.hacim_kesir
    FROM (SELECT cari_id, tarih,
             CASE WHEN islem_turu = 'BORC' AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS borc_kurus,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND kurus THEN CAST(round(tutar * 100) AS INTEGER)
                  ELSE 0 END
                 AS alacak_kurus,
             CASE WHEN kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS hacim_kurus,
             islem_turu = 'BORC' AND NOT kurus AS borc_kesirli,
             islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus AS alacak_kesirli,
             NOT kurus AS hacim_kesirli,
             CASE WHEN islem_turu = 'BORC' AND NOT kurus THEN tutar ELSE 0.0 END AS borc_kesir,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus THEN tutar ELSE 0.0 END AS alacak_kesir,
             CASE WHEN NOT kurus THEN tutar ELSE 0.0 END AS hacim_kesir
      FROM (SELECT NEW.cari_id AS cari_id, NEW.tarih AS tarih, NEW.islem_turu AS islem_turu, NEW.tutar AS tutar,
                 abs(NEW.tutar) <= 1e12 AND round(NEW.tutar * 100) / 100 = NEW.tutar AS kurus)) AS p
    JOIN cariler c ON c.id = p.cari_id
    WHERE c.firma_id IS NOT NULL
    ON CONFLICT (firma_id, tarih) DO UPDATE SET
        satir = satir + excluded.satir,
        borc_kurus = borc_kurus + excluded.borc_kurus,
        alacak_kurus = alacak_kurus + excluded.alacak_kurus,
        hacim_kurus = hacim_kurus + excluded.hacim_kurus,
        borc_kesirli = borc_kesirli + excluded.borc_kesirli,
        alacak_kesirli = alacak_kesirli + excluded.alacak_kesirli,
        hacim_kesirli = hacim_kesirli + excluded.hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli + excluded.borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir + excluded.borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli + excluded.alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir + excluded.alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli + excluded.hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir + excluded.hacim_kesir END;
END;

CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_guncelle AFTER UPDATE OF cari_id, tarih, islem_turu, tutar
ON hareketler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id IN (OLD.cari_id, NEW.cari_id);
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id IN (OLD.cari_id, NEW.cari_id);
    UPDATE gunluk_toplamlar SET
        satir = satir - d_satir,
        borc_kurus = borc_kurus - d_borc_kurus,
        alacak_kurus = alacak_kurus - d_alacak_kurus,
        hacim_kurus = hacim_kurus - d_hacim_kurus,
        borc_kesirli = borc_kesirli - d_borc_kesirli,
        alacak_kesirli = alacak_kesirli - d_alacak_kesirli,
        hacim_kesirli = hacim_kesirli - d_hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli - d_borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir - d_borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli - d_alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir - d_alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli - d_hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir - d_hacim_kesir END
    FROM (SELECT c.firma_id AS d_firma, p.tarih AS d_tarih, 1 AS d_satir, p.borc_kurus AS d_borc_kurus,
             p.alacak_kurus AS d_alacak_kurus, p.hacim_kurus AS d_hacim_kurus, p.borc_kesirli AS d_borc_kesirli,
             p.alacak_kesirli AS d_alacak_kesirli, p.hacim_kesirli AS d_hacim_kesirli, p.borc_kesir AS d_borc_kesir,
             p.alacak_kesir AS d_alacak_kesir, p.hacim_kesir AS d_hacim_kesir
      FROM (SELECT cari_id, tarih,
             CASE WHEN islem_turu = 'BORC' AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS borc_kurus,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND kurus THEN CAST(round(tutar * 100) AS INTEGER)
                  ELSE 0 END
                 AS alacak_kurus,
             CASE WHEN kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS hacim_kurus,
             islem_turu = 'BORC' AND NOT kurus AS borc_kesirli,
             islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus AS alacak_kesirli,
             NOT kurus AS hacim_kesirli,
             CASE WHEN islem_turu = 'BORC' AND NOT kurus THEN tutar ELSE 0.0 END AS borc_kesir,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus THEN tutar ELSE 0.0 END AS alacak_kesir,
             CASE WHEN NOT kurus THEN tutar ELSE 0.0 END AS hacim_kesir
      FROM (SELECT OLD.cari_id AS cari_id, OLD.tarih AS tarih, OLD.islem_turu AS islem_turu, OLD.tutar AS tutar,
                 abs(OLD.tutar) <= 1e12 AND round(OLD.tutar * 100) / 100 = OLD.tutar AS kurus)) AS p
    JOIN cariler c ON c.id = p.cari_id) AS d
    WHERE gunluk_toplamlar.firma_id = d.d_firma AND gunluk_toplamlar.tarih = d.d_tarih;
    DELETE FROM gunluk_toplamlar
    WHERE firma_id = (SELECT firma_id FROM cariler WHERE id = OLD.cari_id) AND tarih = OLD.tarih AND satir <= 0;
    INSERT INTO gunluk_toplamlar (firma_id, tarih, satir, borc_kurus, alacak_kurus, hacim_kurus, borc_kesirli,
                                  alacak_kesirli, hacim_kesirli, borc_kesir, alacak_kesir, hacim_kesir)
    SELECT c.firma_id, p.tarih, 1, p.borc_kurus, p.alacak_kurus, p.hacim_kurus, p.borc_kesirli, p.alacak_kesirli,
           p.hacim_kesirli, p.borc_kesir, p.alacak_kesir, p.hacim_kesir
    FROM (SELECT cari_id, tarih,
             CASE WHEN islem_turu = 'BORC' AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS borc_kurus,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND kurus THEN CAST(round(tutar * 100) AS INTEGER)
                  ELSE 0 END
                 AS alacak_kurus,
             CASE WHEN kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS hacim_kurus,
             islem_turu = 'BORC' AND NOT kurus AS borc_kesirli,
             islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus AS alacak_kesirli,
             NOT kurus AS hacim_kesirli,
             CASE WHEN islem_turu = 'BORC' AND NOT kurus THEN tutar ELSE 0.0 END AS borc_kesir,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus THEN tutar ELSE 0.0 END AS alacak_kesir,
             CASE WHEN NOT kurus THEN tutar ELSE 0.0 END AS hacim_kesir
      FROM (SELECT NEW.cari_id AS cari_id, NEW.tarih AS tarih, NEW.islem_turu AS islem_turu, NEW.tutar AS tutar,
                 abs(NEW.tutar) <= 1e12 AND round(NEW.tutar * 100) / 100 = NEW.tutar AS kurus)) AS p
    JOIN cariler c ON c.id = p.cari_id
    WHERE c.firma_id IS NOT NULL
    ON CONFLICT (firma_id, tarih) DO UPDATE SET
        satir = satir + excluded.satir,
        borc_kurus = borc_kurus + excluded.borc_kurus,
        alacak_kurus = alacak_kurus + excluded.alacak_kurus,
        hacim_kurus = hacim_kurus + excluded.hacim_kurus,
        borc_kesirli = borc_kesirli + excluded.borc_kesirli,
        alacak_kesirli = alacak_kesirli + excluded.alacak_kesirli,
        hacim_kesirli = hacim_kesirli + excluded.hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli + excluded.borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir + excluded.borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli + excluded.alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir + excluded.alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli + excluded.hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir + excluded.hacim_kesir END;
END;

-- An account is deleted before its transactions (in one transaction) and its figures go with it, so its
-- rows are then deleted without touching anything for each one.
CREATE TRIGGER IF NOT EXISTS trg_hareketler_toplam_sil AFTER DELETE ON hareketler
WHEN EXISTS (SELECT 1 FROM cari_toplamlari WHERE cari_id = OLD.cari_id)
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = OLD.cari_id;
    INSERT INTO cari_toplamlari SELECT * FROM cari_toplam_hesabi WHERE cari_id = OLD.cari_id;
    UPDATE gunluk_toplamlar SET
        satir = satir - d_satir,
        borc_kurus = borc_kurus - d_borc_kurus,
        alacak_kurus = alacak_kurus - d_alacak_kurus,
        hacim_kurus = hacim_kurus - d_hacim_kurus,
        borc_kesirli = borc_kesirli - d_borc_kesirli,
        alacak_kesirli = alacak_kesirli - d_alacak_kesirli,
        hacim_kesirli = hacim_kesirli - d_hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli - d_borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir - d_borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli - d_alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir - d_alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli - d_hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir - d_hacim_kesir END
    FROM (SELECT c.firma_id AS d_firma, p.tarih AS d_tarih, 1 AS d_satir, p.borc_kurus AS d_borc_kurus,
             p.alacak_kurus AS d_alacak_kurus, p.hacim_kurus AS d_hacim_kurus, p.borc_kesirli AS d_borc_kesirli,
             p.alacak_kesirli AS d_alacak_kesirli, p.hacim_kesirli AS d_hacim_kesirli, p.borc_kesir AS d_borc_kesir,
             p.alacak_kesir AS d_alacak_kesir, p.hacim_kesir AS d_hacim_kesir
      FROM (SELECT cari_id, tarih,
             CASE WHEN islem_turu = 'BORC' AND kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS borc_kurus,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND kurus THEN CAST(round(tutar * 100) AS INTEGER)
                  ELSE 0 END
                 AS alacak_kurus,
             CASE WHEN kurus THEN CAST(round(tutar * 100) AS INTEGER) ELSE 0 END AS hacim_kurus,
             islem_turu = 'BORC' AND NOT kurus AS borc_kesirli,
             islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus AS alacak_kesirli,
             NOT kurus AS hacim_kesirli,
             CASE WHEN islem_turu = 'BORC' AND NOT kurus THEN tutar ELSE 0.0 END AS borc_kesir,
             CASE WHEN islem_turu IN ('ALACAK', 'TAHSILAT') AND NOT kurus THEN tutar ELSE 0.0 END AS alacak_kesir,
             CASE WHEN NOT kurus THEN tutar ELSE 0.0 END AS hacim_kesir
      FROM (SELECT OLD.cari_id AS cari_id, OLD.tarih AS tarih, OLD.islem_turu AS islem_turu, OLD.tutar AS tutar,
                 abs(OLD.tutar) <= 1e12 AND round(OLD.tutar * 100) / 100 = OLD.tutar AS kurus)) AS p
    JOIN cariler c ON c.id = p.cari_id) AS d
    WHERE gunluk_toplamlar.firma_id = d.d_firma AND gunluk_toplamlar.tarih = d.d_tarih;
    DELETE FROM gunluk_toplamlar
    WHERE firma_id = (SELECT firma_id FROM cariler WHERE id = OLD.cari_id) AND tarih = OLD.tarih AND satir <= 0;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_sil AFTER DELETE ON cariler
BEGIN
    DELETE FROM cari_toplamlari WHERE cari_id = OLD.id;
    UPDATE gunluk_toplamlar SET
        satir = satir - d_satir,
        borc_kurus = borc_kurus - d_borc_kurus,
        alacak_kurus = alacak_kurus - d_alacak_kurus,
        hacim_kurus = hacim_kurus - d_hacim_kurus,
        borc_kesirli = borc_kesirli - d_borc_kesirli,
        alacak_kesirli = alacak_kesirli - d_alacak_kesirli,
        hacim_kesirli = hacim_kesirli - d_hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli - d_borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir - d_borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli - d_alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir - d_alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli - d_hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir - d_hacim_kesir END
    FROM (SELECT OLD.firma_id AS d_firma, tarih AS d_tarih, COUNT(*) AS d_satir,
             SUM(borc_kurus) AS d_borc_kurus,
             SUM(alacak_kurus) AS d_alacak_kurus, SUM(hacim_kurus) AS d_hacim_kurus,
             SUM(borc_kesirli) AS d_borc_kesirli, SUM(alacak_kesirli) AS d_alacak_kesirli,
             SUM(hacim_kesirli) AS d_hacim_kesirli, TOTAL(borc_kesir) AS d_borc_kesir,
             TOTAL(alacak_kesir) AS d_alacak_kesir, TOTAL(hacim_kesir) AS d_hacim_kesir
      FROM hareket_paylari WHERE cari_id = OLD.id GROUP BY tarih) AS d
    WHERE gunluk_toplamlar.firma_id = d.d_firma AND gunluk_toplamlar.tarih = d.d_tarih;
    DELETE FROM gunluk_toplamlar WHERE firma_id = OLD.firma_id AND satir <= 0;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_ekle AFTER INSERT ON cariler
BEGIN
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
    INSERT INTO gunluk_toplamlar (firma_id, tarih, satir, borc_kurus, alacak_kurus, hacim_kurus, borc_kesirli,
                                  alacak_kesirli, hacim_kesirli, borc_kesir, alacak_kesir, hacim_kesir)
    SELECT * FROM (SELECT NEW.firma_id AS d_firma, tarih AS d_tarih, COUNT(*) AS d_satir,
             SUM(borc_kurus) AS d_borc_kurus,
             SUM(alacak_kurus) AS d_alacak_kurus, SUM(hacim_kurus) AS d_hacim_kurus,
             SUM(borc_kesirli) AS d_borc_kesirli, SUM(alacak_kesirli) AS d_alacak_kesirli,
             SUM(hacim_kesirli) AS d_hacim_kesirli, TOTAL(borc_kesir) AS d_borc_kesir,
             TOTAL(alacak_kesir) AS d_alacak_kesir, TOTAL(hacim_kesir) AS d_hacim_kesir
      FROM hareket_paylari WHERE cari_id = NEW.id GROUP BY tarih) WHERE d_firma IS NOT NULL
    ON CONFLICT (firma_id, tarih) DO UPDATE SET
        satir = satir + excluded.satir,
        borc_kurus = borc_kurus + excluded.borc_kurus,
        alacak_kurus = alacak_kurus + excluded.alacak_kurus,
        hacim_kurus = hacim_kurus + excluded.hacim_kurus,
        borc_kesirli = borc_kesirli + excluded.borc_kesirli,
        alacak_kesirli = alacak_kesirli + excluded.alacak_kesirli,
        hacim_kesirli = hacim_kesirli + excluded.hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli + excluded.borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir + excluded.borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli + excluded.alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir + excluded.alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli + excluded.hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir + excluded.hacim_kesir END;
END;

CREATE TRIGGER IF NOT EXISTS trg_cariler_toplam_guncelle AFTER UPDATE OF id, firma_id ON cariler
WHEN OLD.id IS NOT NEW.id OR OLD.firma_id IS NOT NEW.firma_id
BEGIN
    UPDATE cari_toplamlari SET firma_id = NULL WHERE cari_id = OLD.id;
    UPDATE cari_toplamlari SET firma_id = NEW.firma_id WHERE cari_id = NEW.id;
    UPDATE gunluk_toplamlar SET
        satir = satir - d_satir,
        borc_kurus = borc_kurus - d_borc_kurus,
        alacak_kurus = alacak_kurus - d_alacak_kurus,
        hacim_kurus = hacim_kurus - d_hacim_kurus,
        borc_kesirli = borc_kesirli - d_borc_kesirli,
        alacak_kesirli = alacak_kesirli - d_alacak_kesirli,
        hacim_kesirli = hacim_kesirli - d_hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli - d_borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir - d_borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli - d_alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir - d_alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli - d_hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir - d_hacim_kesir END
    FROM (SELECT OLD.firma_id AS d_firma, tarih AS d_tarih, COUNT(*) AS d_satir,
             SUM(borc_kurus) AS d_borc_kurus,
             SUM(alacak_kurus) AS d_alacak_kurus, SUM(hacim_kurus) AS d_hacim_kurus,
             SUM(borc_kesirli) AS d_borc_kesirli, SUM(alacak_kesirli) AS d_alacak_kesirli,
             SUM(hacim_kesirli) AS d_hacim_kesirli, TOTAL(borc_kesir) AS d_borc_kesir,
             TOTAL(alacak_kesir) AS d_alacak_kesir, TOTAL(hacim_kesir) AS d_hacim_kesir
      FROM hareket_paylari WHERE cari_id = OLD.id GROUP BY tarih) AS d
    WHERE gunluk_toplamlar.firma_id = d.d_firma AND gunluk_toplamlar.tarih = d.d_tarih;
    DELETE FROM gunluk_toplamlar WHERE firma_id = OLD.firma_id AND satir <= 0;
    INSERT INTO gunluk_toplamlar (firma_id, tarih, satir, borc_kurus, alacak_kurus, hacim_kurus, borc_kesirli,
                                  alacak_kesirli, hacim_kesirli, borc_kesir, alacak_kesir, hacim_kesir)
    SELECT * FROM (SELECT NEW.firma_id AS d_firma, tarih AS d_tarih, COUNT(*) AS d_satir,
             SUM(borc_kurus) AS d_borc_kurus,
             SUM(alacak_kurus) AS d_alacak_kurus, SUM(hacim_kurus) AS d_hacim_kurus,
             SUM(borc_kesirli) AS d_borc_kesirli, SUM(alacak_kesirli) AS d_alacak_kesirli,
             SUM(hacim_kesirli) AS d_hacim_kesirli, TOTAL(borc_kesir) AS d_borc_kesir,
             TOTAL(alacak_kesir) AS d_alacak_kesir, TOTAL(hacim_kesir) AS d_hacim_kesir
      FROM hareket_paylari WHERE cari_id = NEW.id GROUP BY tarih) WHERE d_firma IS NOT NULL
    ON CONFLICT (firma_id, tarih) DO UPDATE SET
        satir = satir + excluded.satir,
        borc_kurus = borc_kurus + excluded.borc_kurus,
        alacak_kurus = alacak_kurus + excluded.alacak_kurus,
        hacim_kurus = hacim_kurus + excluded.hacim_kurus,
        borc_kesirli = borc_kesirli + excluded.borc_kesirli,
        alacak_kesirli = alacak_kesirli + excluded.alacak_kesirli,
        hacim_kesirli = hacim_kesirli + excluded.hacim_kesirli,
        borc_kesir = CASE WHEN borc_kesirli + excluded.borc_kesirli = 0 THEN 0.0
            ELSE borc_kesir + excluded.borc_kesir END,
        alacak_kesir = CASE WHEN alacak_kesirli + excluded.alacak_kesirli = 0 THEN 0.0
            ELSE alacak_kesir + excluded.alacak_kesir END,
        hacim_kesir = CASE WHEN hacim_kesirli + excluded.hacim_kesirli = 0 THEN 0.0
            ELSE hacim_kesir + excluded.hacim_kesir END;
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
