-- Harvenlode.db, step 0016: the table of later copies of posted lines (step 0014) where it is
-- missing. Step 0014 first came without it, and a database that took that form holds no copies
-- (that form failed on a history with two different copies of a line, so every database that
-- took it held none), so an empty table is all such a database lacks. A database that took the
-- step as it stands already has the table and keeps it as it is.
CREATE TABLE IF NOT EXISTS tblServiceHistoryDuplicate (
    WorkorderNo        INTEGER,
    ServiceUsedID      INTEGER,
    EquipmentID        INTEGER,
    ServiceID          INTEGER,
    ServiceName        TEXT COLLATE NOCASE,
    CrewID             INTEGER,
    CrewNumber         INTEGER,
    LastDateScheduled  TEXT,
    LastDatePerformed  TEXT,
    NextScheduleddate  TEXT,
    CostCenterID       TEXT COLLATE NOCASE,
    SeparateWo         TEXT COLLATE NOCASE,
    LaborEstimate      REAL,
    CostEstimate       REAL,
    Note               TEXT COLLATE NOCASE,
    Period             TEXT COLLATE NOCASE,
    jobNo              INTEGER,
    CountValue         INTEGER,
    Skip               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    StartTime          TEXT COLLATE NOCASE,
    EndTime            TEXT COLLATE NOCASE,
    Workhrs            TEXT COLLATE NOCASE,
    SupplierID         INTEGER,
    SupplierName       TEXT COLLATE NOCASE,
    StartDate          TEXT,
    CompleteDate       TEXT,
    Told               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0  -- yes/no: the office was told
);
