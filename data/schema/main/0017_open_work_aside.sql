-- Harvenlode.db, step 0017: lines of work orders that no longer exist, and part lines of lines that
-- no longer exist, move aside. An earlier build could leave them: a service or a part added on one
-- workstation while another posted (or deleted) its work order went under a work order or a line
-- the posting then took away. They were shown nowhere and never posted, and such a line kept its
-- attached service "on a work order" nobody could find, so that service was never generated
-- again. They move, as they were, to tblWoServiceUsedAside and tblWoPartUsedAside, where Told = 0
-- until the office has been told of them; their services are due again.
CREATE TABLE tblWoServiceUsedAside (
    NServiceUsedID     INTEGER,
    WorkOrderNo        INTEGER,
    ServiceUsedID      INTEGER,
    ServiceID          INTEGER,
    EquipmentID        INTEGER,
    LastDateScheduled  TEXT,
    LastDatePerformed  TEXT,
    NextScheduledDate  TEXT,
    Name               TEXT COLLATE NOCASE,
    CrewID             INTEGER,
    CostCenterID       INTEGER,
    SeparateWo         TEXT COLLATE NOCASE,
    LaborEstimate      REAL,
    CostEstimate       REAL,
    Note               TEXT COLLATE NOCASE,
    Period             TEXT COLLATE NOCASE,
    JobNo              INTEGER,
    Completed          INTEGER,
    Skip               INTEGER,
    StartTime          TEXT COLLATE NOCASE,
    EndTime            TEXT COLLATE NOCASE,
    Workhrs            TEXT COLLATE NOCASE,
    CountValue         INTEGER,
    SupplierID         INTEGER,
    RowVersion         INTEGER,
    Told               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0  -- yes/no: the office was told
);
CREATE TABLE tblWoPartUsedAside (
    ServiceUsedID     INTEGER,
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL,
    Price             REAL,
    Used              INTEGER,
    SupplierID        INTEGER,
    RowVersion        INTEGER,
    Told              INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0  -- yes/no: the office was told
);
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
