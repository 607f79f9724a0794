-- Harvenlode.db, step 0018: keys tie a work-order line to its work order and a part line to its
-- line, so that the database refuses a row without its parent whatever writer forgets to hold it.
-- First the rows without a parent that a build before this step could still leave (a service or
-- a part added on one workstation while another posted or deleted its work order or line) move
-- aside, as step 0017 moved them: to tblWoServiceUsedAside and tblWoPartUsedAside, with Told = 0
-- until the office has been told of them. Then both tables are made anew with their keys, as
-- SQLite's documentation does it (the schema update runs each step with foreign_keys off and
-- checks the keys before the step's commit): each table's rows in their order, its indexes, and
-- the lines' counter of numbers handed out, which the copy would otherwise lose (a line's number
-- is never given twice: the service history depends on it).
INSERT INTO tblWoServiceUsedAside (
    NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, LastDateScheduled,
    LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, LaborEstimate,
    CostEstimate, Note, Period, JobNo, Completed, Skip, StartTime, EndTime, Workhrs, CountValue,
    SupplierID, RowVersion)
SELECT
    l.NServiceUsedID, l.WorkOrderNo, l.ServiceUsedID, l.ServiceID, l.EquipmentID,
    l.LastDateScheduled, l.LastDatePerformed, l.NextScheduledDate, l.Name, l.CrewID,
    l.CostCenterID, l.SeparateWo, l.LaborEstimate, l.CostEstimate, l.Note, l.Period, l.JobNo,
    l.Completed, l.Skip, l.StartTime, l.EndTime, l.Workhrs, l.CountValue, l.SupplierID,
    l.RowVersion
FROM tblWoServiceUsed AS l
WHERE NOT EXISTS (SELECT 1 FROM tblWorkorder AS w WHERE w.WorkorderNo = l.WorkOrderNo)
ORDER BY l.NServiceUsedID;
DELETE FROM tblWoServiceUsed
WHERE NOT EXISTS (SELECT 1 FROM tblWorkorder AS w WHERE w.WorkorderNo = tblWoServiceUsed.WorkOrderNo);
INSERT INTO tblWoPartUsedAside (
    ServiceUsedID, PartID, QuantityRequired, QuantityUsed, Price, Used, SupplierID, RowVersion)
SELECT
    p.ServiceUsedID, p.PartID, p.QuantityRequired, p.QuantityUsed, p.Price, p.Used, p.SupplierID,
    p.RowVersion
FROM tblWoPartUsed AS p
WHERE NOT EXISTS (SELECT 1 FROM tblWoServiceUsed AS l WHERE l.NServiceUsedID = p.ServiceUsedID)
ORDER BY p.ServiceUsedID, p.PartID;
DELETE FROM tblWoPartUsed
WHERE NOT EXISTS (SELECT 1 FROM tblWoServiceUsed AS l
                  WHERE l.NServiceUsedID = tblWoPartUsed.ServiceUsedID);
CREATE TEMP TABLE tblLineCounter AS
    SELECT seq FROM sqlite_sequence WHERE name = 'tblWoServiceUsed';
CREATE TABLE tblWoServiceUsed_Keyed (
    NServiceUsedID     INTEGER PRIMARY KEY AUTOINCREMENT,
    WorkOrderNo        INTEGER REFERENCES tblWorkorder (WorkorderNo),
    ServiceUsedID      INTEGER,              -- attached service the line was made from, 0 = none
    ServiceID          INTEGER,
    EquipmentID        INTEGER,
    LastDateScheduled  TEXT,                 -- date
    LastDatePerformed  TEXT,                 -- date
    NextScheduledDate  TEXT,                 -- date the line is due, NULL for meter lines without a date
    Name               TEXT COLLATE NOCASE,
    CrewID             INTEGER,
    CostCenterID       INTEGER,
    SeparateWo         TEXT COLLATE NOCASE,  -- text flag
    LaborEstimate      REAL,
    CostEstimate       REAL,
    Note               TEXT COLLATE NOCASE,
    Period             TEXT COLLATE NOCASE,
    JobNo              INTEGER,
    Completed          INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no
    Skip               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no
    StartTime          TEXT COLLATE NOCASE,  -- 'HH:mm'
    EndTime            TEXT COLLATE NOCASE,  -- 'HH:mm'
    Workhrs            TEXT COLLATE NOCASE,  -- 'HH:mm', may be empty
    CountValue         INTEGER,              -- NULL until a count is recorded
    SupplierID         INTEGER,              -- 0 = none
    RowVersion         INTEGER NOT NULL DEFAULT 0
);
INSERT INTO tblWoServiceUsed_Keyed (
    NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, LastDateScheduled,
    LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, LaborEstimate,
    CostEstimate, Note, Period, JobNo, Completed, Skip, StartTime, EndTime, Workhrs, CountValue,
    SupplierID, RowVersion)
SELECT
    NServiceUsedID, WorkOrderNo, ServiceUsedID, ServiceID, EquipmentID, LastDateScheduled,
    LastDatePerformed, NextScheduledDate, Name, CrewID, CostCenterID, SeparateWo, LaborEstimate,
    CostEstimate, Note, Period, JobNo, Completed, Skip, StartTime, EndTime, Workhrs, CountValue,
    SupplierID, RowVersion
FROM tblWoServiceUsed ORDER BY NServiceUsedID;
DROP TABLE tblWoServiceUsed;
ALTER TABLE tblWoServiceUsed_Keyed RENAME TO tblWoServiceUsed;
CREATE INDEX idx_tblWoServiceUsed_WorkOrderNo ON tblWoServiceUsed (WorkOrderNo);
CREATE INDEX idx_tblWoServiceUsed_EquipmentID ON tblWoServiceUsed (EquipmentID);
CREATE INDEX idx_tblWoServiceUsed_ServiceUsedID ON tblWoServiceUsed (ServiceUsedID);
DELETE FROM sqlite_sequence WHERE name = 'tblWoServiceUsed';
INSERT INTO sqlite_sequence (name, seq)
SELECT 'tblWoServiceUsed', max(COALESCE((SELECT max(seq) FROM temp.tblLineCounter), 0),
                               COALESCE((SELECT max(NServiceUsedID) FROM tblWoServiceUsed), 0));
DROP TABLE temp.tblLineCounter;
CREATE TABLE tblWoPartUsed_Keyed (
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
