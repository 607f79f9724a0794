-- Scratch table of the handheld import: maps the ids the handheld gave new work orders ("W") and
-- service lines ("S") to the keys the database gave them. Created in Harvenlode.db by the import
-- when missing and emptied at the start of each import. No key. The declared sizes document the
-- contents (1 and up to 15 characters), SQLite does not enforce them.
CREATE TABLE tblWotemp (strname NVARCHAR(1) COLLATE NOCASE, strid NVARCHAR(15) COLLATE NOCASE, strno NVARCHAR(15) COLLATE NOCASE);
