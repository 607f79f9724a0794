-- Harvenlode.db, step 0019: each part line of the open work and of the service history gets a key
-- of its own (WoPartUsedID, WoPartHistoryID), by which every writer of one part line names its
-- row. A line may hold one part more than once (a handheld's return file adds a part line for a
-- part the line already plans), and a row named by its line and part was two rows: what was typed
-- into one part line was stored into both, and a removal took both. The keys are AutoNumber keys,
-- which a compaction, a backup and a restore keep as they are (a table without such a key may be
-- numbered anew by a compaction). Both tables are made anew, as SQLite's documentation does it:
-- each row keeps its rowid, which becomes its key, and the tables' indexes are made again.
CREATE TABLE tblWoPartUsed_Keyed (
    WoPartUsedID      INTEGER PRIMARY KEY AUTOINCREMENT,
    ServiceUsedID     INTEGER REFERENCES tblWoServiceUsed (NServiceUsedID),
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL,
    Price             REAL,
    Used              INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,   -- yes/no
    SupplierID        INTEGER,
    RowVersion        INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblWoPartUsed_Keyed (
    rowid, ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, Used, SupplierID,
    RowVersion)
SELECT rowid, ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, Used, SupplierID,
       RowVersion
FROM tblWoPartUsed ORDER BY rowid;
DROP TABLE tblWoPartUsed;
ALTER TABLE tblWoPartUsed_Keyed RENAME TO tblWoPartUsed;
CREATE INDEX idx_tblWoPartUsed_ServiceUsedID_PartID ON tblWoPartUsed (ServiceUsedID, PartID);
CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (PartID);
CREATE TABLE tblWoPartHistory_Keyed (
    WoPartHistoryID   INTEGER PRIMARY KEY AUTOINCREMENT,
    ServiceusedID     INTEGER,
    PartID            TEXT COLLATE NOCASE,
    Description       TEXT COLLATE NOCASE,
    PartCategoryID    TEXT COLLATE NOCASE,
    Price             REAL,
    SupplierID        TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL                   -- NULL when not recorded
);
INSERT INTO tblWoPartHistory_Keyed (
    rowid, ServiceusedID, PartID, Description, PartCategoryID, Price, SupplierID,
    QuantityRequired, QuantityUsed)
SELECT rowid, ServiceusedID, PartID, Description, PartCategoryID, Price, SupplierID,
       QuantityRequired, QuantityUsed
FROM tblWoPartHistory ORDER BY rowid;
DROP TABLE tblWoPartHistory;
ALTER TABLE tblWoPartHistory_Keyed RENAME TO tblWoPartHistory;
CREATE INDEX idx_tblWoPartHistory_ServiceusedID ON tblWoPartHistory (ServiceusedID);
CREATE INDEX idx_tblWoPartHistory_ServiceusedID_Costs
    ON tblWoPartHistory (ServiceusedID, Price, QuantityUsed);
