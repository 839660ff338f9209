-- Field-record database Feldra.db3: the sixteen tables the program works on.
--
-- The program never creates a table: the build turns this file into the empty
-- template database bin/Feldra.db3, which a new user copies into a data folder.
--
-- Storage rules (they hold for every table):
--   * Keys are INTEGER PRIMARY KEY AUTOINCREMENT. The database assigns them and
--     never hands out a deleted key again: detail rows of a deleted field stay
--     behind (nothing cascades), and texts such as "12 Kalkammonsalpeter" refer
--     to master rows by key, so a reused key would attach old rows and texts to
--     a different record. AUTOINCREMENT also gives the table SQLITE_SEQUENCE,
--     whose counter the crop import resets.
--   * Decimal amounts are REAL (up to four decimals), whole numbers INTEGER.
--   * Texts are TEXT, stored exactly as typed. Numbers that an input writes as
--     text (Erntejahr, Bodenzahl, Wartezeit, PsmWasser, BerMenge) and the radio
--     choices ("0", "1", "2", "-1") and check marks ("X" or "") are TEXT too.
--   * Dates are declared DATE and hold ISO text 'YYYY-MM-DD'; an absent date is
--     '1000-01-01' (written by the date inputs) or '1899-12-30' (written by the
--     record template of new fields). DATE tells the dataset layer which
--     columns are dates; ISO text keeps ORDER BY chronological.
--   * schlag.Jahr is TEXT: the SQL compares it with an unquoted year
--     (schlag.Jahr = 2025), which only matches text values when the column has
--     text (or numeric) affinity.
--   * No foreign keys and no triggers: deleting a row deletes that row only.
--
-- Column order of kultur is a file format: the crop list import writes cell i
-- of a CSV data row into column i of the table (column 0, idKultur, is never
-- written). A crop list file therefore has the columns
--     0 (ignored, "1" in the first data row), KultCode, KultName, GVJahr,
--     GBJahr, N, P2O5, K2O, MGO, S, CaO, KTyp, KGrs
-- Never reorder or insert columns in kultur.

CREATE TABLE betrieb (
  idBetrieb INTEGER PRIMARY KEY AUTOINCREMENT,
  Egnr TEXT,
  Vorname TEXT,
  Nachname TEXT,
  Strasse TEXT,
  Plz TEXT,
  Ort TEXT,
  UaidNr TEXT
);

-- The layout after the start-up upgrade: Kqm is an integer with default '0'
-- and the old column idHauptFr is gone, so a new database is never upgraded.
CREATE TABLE schlag (
  idSchlag INTEGER PRIMARY KEY AUTOINCREMENT,
  idBetrieb INTEGER,
  Jahr TEXT,
  SchlagNr INTEGER,
  SchlagName TEXT,
  SchlagHa REAL,
  HauptfrNr TEXT,
  VorfrNr TEXT,
  VorVorfr TEXT,
  Zwischenfr TEXT,
  Sorte TEXT,
  ZAWert REAL,
  ZA REAL,
  Versicherung REAL,
  SumFoerd REAL,
  ZFAusDat DATE,
  ZFErn TEXT,
  ZFErtr REAL,
  Gemeinde TEXT,
  Gemarkung TEXT,
  Erntejahr TEXT,
  Beize TEXT,
  SaatDatum DATE,
  SaatDatum2 DATE,
  SaatVerfahren TEXT,
  Kqm INTEGER DEFAULT '0',
  Eha REAL,
  Tkg REAL,
  SaatKost REAL,
  BeizKost REAL,
  AnerkNr TEXT,
  RAbstand REAL,
  PAbstand REAL,
  Vorkeim TEXT,
  KeimSt TEXT,
  Bodenzahl TEXT,
  Bodenart TEXT,
  Nematoden TEXT,
  ErtrErw REAL,
  NminGes REAL,
  NGes REAL,
  P2O5Ges REAL,
  K2OGes REAL,
  MGOGes REAL,
  SGes REAL,
  CaOGes REAL,
  InclNmin REAL,
  KostDgGes REAL,
  HerbGes REAL,
  InsekGes REAL,
  FungGes REAL,
  SonstGes REAL,
  KostPsmGes REAL,
  KostPsmFlG REAL,
  SumErnte REAL,
  SumNeben REAL,
  GesErtr REAL
);

-- Column order = crop list file layout (see the head of this file).
CREATE TABLE kultur (
  idKultur INTEGER PRIMARY KEY AUTOINCREMENT,
  KultCode TEXT,
  KultName TEXT,
  GVJahr TEXT,
  GBJahr TEXT,
  N REAL,
  P2O5 REAL,
  K2O REAL,
  MGO REAL,
  S REAL,
  CaO REAL,
  KTyp TEXT,
  KGrs TEXT
);

CREATE TABLE duenger (
  idDuenger INTEGER PRIMARY KEY AUTOINCREMENT,
  DungName TEXT,
  BN REAL,
  NAnr REAL,
  N REAL,
  P2O5 REAL,
  K2O REAL,
  MgO REAL,
  S REAL,
  CaO REAL,
  KostKgDt REAL,
  TM REAL,
  DgArt TEXT,
  DgAusw TEXT
);

CREATE TABLE psm (
  idPsm INTEGER PRIMARY KEY AUTOINCREMENT,
  Produkt TEXT,
  Wirkstoff TEXT,
  Typ TEXT,
  Wartezeit TEXT,
  EinkPreis REAL,
  PsmAusw TEXT
);

CREATE TABLE anwender (
  idAnw INTEGER PRIMARY KEY AUTOINCREMENT,
  AnwName TEXT
);

CREATE TABLE technik (
  idTechnik INTEGER PRIMARY KEY AUTOINCREMENT,
  TechnikTyp TEXT
);

CREATE TABLE massnahme (
  idMassn INTEGER PRIMARY KEY AUTOINCREMENT,
  MassnArt TEXT
);

CREATE TABLE bodenunt (
  idBodenunt INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  BodenDatum DATE,
  BodenPh REAL,
  BodenP REAL,
  BodenK REAL,
  BodenMg REAL,
  TypP TEXT,
  TypK TEXT,
  TypMg TEXT,
  BodenKalk REAL,
  StandNeu TEXT,
  Risk TEXT
);

CREATE TABLE nmin (
  idNmin INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  NminDatum DATE,
  Nmin0 REAL,
  Nmin30 REAL,
  Nmin60 REAL,
  NminGes REAL,
  NminBer TEXT
);

CREATE TABLE bodenbea (
  idBodenbea INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  BeaTechnik TEXT,
  BeaDatum DATE,
  BeaTiefe REAL,
  BeaBemerk TEXT
);

CREATE TABLE duengung (
  idDuengung INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  DgTechnik TEXT,
  DgAnwender TEXT,
  DungName TEXT,
  DgMenge REAL,
  DgArt TEXT,
  DgDatum DATE,
  DgKostHa REAL,
  N REAL,
  P2O5 REAL,
  K2O REAL,
  MgO REAL,
  S REAL,
  CaO REAL
);

CREATE TABLE psmanw (
  idPsmAnw INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  PsmTechnik TEXT,
  PsmAnwender TEXT,
  Produkt TEXT,
  PsmMenge REAL,
  PsmFl REAL,
  PsmDatum DATE,
  PsmMassn TEXT,
  PsmKostHa REAL,
  PsmWasser TEXT,
  PsmDuesen TEXT,
  PsmTemp REAL,
  PsmWind TEXT,
  PsmWarte DATE,
  PsmBemerk TEXT,
  Typ TEXT,
  Wartezeit TEXT
);

CREATE TABLE bereg (
  idBereg INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  BerArt TEXT,
  BerDatum DATE,
  BerMenge TEXT,
  BerStadium TEXT
);

CREATE TABLE ernte (
  idErnte INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  ErnDatum DATE,
  ErnVerfahr TEXT,
  ErnStadium TEXT,
  ErnFrucht TEXT,
  ErnMenge REAL,
  ErnFl REAL,
  Fallzahl REAL,
  Protein REAL,
  Zucker REAL,
  Staerke REAL,
  Oel REAL,
  ErnErlDt REAL,
  Nebenleist REAL,
  ErnBem TEXT,
  ErnParz TEXT,
  ErnSatz TEXT,
  ErnBonitur TEXT,
  ErnBoden TEXT,
  ErnWitt TEXT,
  ErnZust TEXT,
  ErnInnen TEXT,
  ErnAussen TEXT,
  ErnInnenP REAL,
  ErnAussenP REAL,
  ErnLiefer TEXT,
  ErnLager TEXT,
  ErnNeben TEXT,
  ErnBesond TEXT
);

CREATE TABLE aum (
  idAum INTEGER PRIMARY KEY AUTOINCREMENT,
  idSchlag INTEGER,
  AumVerf TEXT,
  NDurchg TEXT,
  AumDatVon DATE,
  AumDatBis DATE,
  AumZusAng TEXT,
  AumMahd TEXT
);

-- Lookups by parent: the record card reads one field's records of each
-- detail table at a time, and the fields of one farm and crop year; the
-- totals and the reports ask per field too. Without these, each of those
-- reads would go through every year's rows. The start-up check creates the
-- same indexes in a database made before they were here (CheckParaFileAndSchema).
CREATE INDEX IF NOT EXISTS ix_schlag_betrieb_jahr ON schlag (idBetrieb, Jahr);
CREATE INDEX IF NOT EXISTS ix_bodenunt_schlag ON bodenunt (idSchlag);
CREATE INDEX IF NOT EXISTS ix_nmin_schlag ON nmin (idSchlag);
CREATE INDEX IF NOT EXISTS ix_bodenbea_schlag ON bodenbea (idSchlag);
CREATE INDEX IF NOT EXISTS ix_duengung_schlag ON duengung (idSchlag);
CREATE INDEX IF NOT EXISTS ix_psmanw_schlag ON psmanw (idSchlag);
CREATE INDEX IF NOT EXISTS ix_bereg_schlag ON bereg (idSchlag);
CREATE INDEX IF NOT EXISTS ix_ernte_schlag ON ernte (idSchlag);
CREATE INDEX IF NOT EXISTS ix_aum_schlag ON aum (idSchlag);
CREATE INDEX IF NOT EXISTS ix_kultur_code ON kultur (KultCode);
