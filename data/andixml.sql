-- The transfer database AndiXml.db3: the transfer table t_andi, which every
-- import of a subsidy-application export empties and fills again, and the
-- crop catalogue kultur of its own, from which the import takes the crop
-- names, types and groups (data/andixml_kultur.sql fills it).
--
-- The program never creates or alters these tables; the build makes the
-- file from this text and the program copies it into the data folder.
--
-- Column order of t_andi = the order in which the list exports show the
-- columns. Texts and flags ("X" or "") are TEXT; hectares and shares are
-- REAL holding four-decimal fixed-point values. idAndi is the key and is
-- never written by the program. AUTOINCREMENT keeps a counter in
-- SQLITE_SEQUENCE, which the emptying of a table (DELETE, then resetting the
-- counter) needs.

CREATE TABLE t_andi (
  idAndi INTEGER PRIMARY KEY AUTOINCREMENT,
  LfdNr TEXT,
  Flik TEXT,
  SchlagNr TEXT,
  SchlagName TEXT,
  Code TEXT,
  Kult TEXT,
  KTyp TEXT,
  KGrs TEXT,
  CodeVJ TEXT,
  KultVJ TEXT,
  GeoAbw TEXT,
  LE TEXT,
  DGLArt TEXT,
  DGLGr REAL,
  DGLFehler TEXT,
  FlikFehler TEXT,
  H2OFehler TEXT,
  KeineZA TEXT,
  Oeko TEXT,
  Tausch TEXT,
  TauRegNr TEXT,
  TauSchlNr TEXT,
  Green TEXT,
  Verwend TEXT,
  TSchlagName TEXT,
  TSchlagGr REAL,
  Oevf TEXT,
  OevfBez TEXT,
  ZusOevf TEXT,
  AngrSchlOevf TEXT,
  OeffHand REAL,
  Stiftung REAL,
  SchutzNr TEXT,
  Moor TEXT,
  Foerderart TEXT,
  SchlagGr REAL,
  SchlagGrVJ REAL,
  SchlagGrDiff REAL,
  SchlagGrGrafik REAL,
  TSchlagGrGrafik REAL
);

-- The crop catalogue. Same names and order of the shared columns as the
-- crop table of the field-record database, so rows can be copied between
-- the two with plain SQL. GVJahr and GBJahr are the first and last year of
-- validity (text, compared as integers). KTyp is the crop type ("Getreide",
-- "Ölsaaten", ...), KGrs the land-use group the lists sum by: "AL" arable
-- land, "GL" permanent grassland.
CREATE TABLE kultur (
  idKultur INTEGER PRIMARY KEY AUTOINCREMENT,
  KultCode TEXT,
  KultName TEXT,
  GVJahr TEXT,
  GBJahr TEXT,
  KTyp TEXT,
  KGrs TEXT
);
CREATE INDEX kultur_code ON kultur (KultCode, GVJahr);
