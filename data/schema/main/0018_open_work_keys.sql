-- Harvenlode.db, step 0018: keys tie a work-order line to its work order and a part line to its
-- line, so that the database refuses a row without its parent whatever writer forgets to hold it.
-- First the rows without a parent that a build before this step could still leave (a service or
-- a part added on one workstation while another posted or deleted its work order or line) move
-- aside, as step 0017 moved them: to tblWoServiceUsedAside and tblWoPartUsedAside, with Told = 0
-- until the office has been told of them. Then the step runner makes both tables anew with their
-- keys (REMAKE TABLE: the schema update runs each step with foreign_keys off and checks the keys
-- before the step's commit). It keeps what stands on them: every row in its order with its rowid,
-- the columns, indexes and triggers an office added, the views that name them, the planner's
-- statistics, and the lines' counter of numbers handed out (a line's number is never given twice:
-- the service history depends on it). As it first came the step made the tables anew by hand from
-- a fixed list of columns, which lost what an office had added and failed on a view over them.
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
REMAKE TABLE tblWoServiceUsed (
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
REMAKE TABLE tblWoPartUsed (
    ServiceUsedID     INTEGER REFERENCES tblWoServiceUsed (NServiceUsedID),
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL,
    Price             REAL,
    Used              INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,   -- yes/no
    SupplierID        INTEGER,
    RowVersion        INTEGER NOT NULL DEFAULT 0
);
