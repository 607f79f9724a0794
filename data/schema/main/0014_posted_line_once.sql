-- Harvenlode.db, step 0014: the service history holds a posted line once. An entry is the line's
-- number (ServiceUsedID holds the work-order line's NServiceUsedID) with its work order, as the
-- history's screens find it, and the pair becomes unique; the index on the number alone gives way
-- to it. Two workstations that posted one work order at the same moment could each write its
-- lines, alike or not (a date or a cost changed in between). The earliest copy of a line stays:
-- the earliest completed date, among copies of one date the first written. The other copies move
-- to tblServiceHistoryDuplicate, where Told = 0 until the office has been told of them (the
-- scratch table tblLaterCopy lists them for the move). Their part lines and the stock they took
-- stay as those postings left them.
CREATE TABLE tblServiceHistoryDuplicate (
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
CREATE TEMP TABLE tblLaterCopy AS
SELECT id FROM (
    SELECT rowid AS id, row_number() OVER (
        PARTITION BY ServiceUsedID, WorkorderNo
        ORDER BY CompleteDate IS NULL, CompleteDate, rowid) AS copy
    FROM tblWOServiceUsedHistory
    WHERE ServiceUsedID IS NOT NULL AND WorkorderNo IS NOT NULL)
WHERE copy > 1;
INSERT INTO tblServiceHistoryDuplicate (WorkorderNo, ServiceUsedID, EquipmentID, ServiceID,
    ServiceName, CrewID, CrewNumber, LastDateScheduled, LastDatePerformed, NextScheduleddate,
    CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, jobNo, CountValue, Skip,
    StartTime, EndTime, Workhrs, SupplierID, SupplierName, StartDate, CompleteDate)
SELECT WorkorderNo, ServiceUsedID, EquipmentID, ServiceID, ServiceName, CrewID, CrewNumber,
    LastDateScheduled, LastDatePerformed, NextScheduleddate, CostCenterID, SeparateWo,
    LaborEstimate, CostEstimate, Note, Period, jobNo, CountValue, Skip, StartTime, EndTime,
    Workhrs, SupplierID, SupplierName, StartDate, CompleteDate
FROM tblWOServiceUsedHistory
WHERE rowid IN (SELECT id FROM temp.tblLaterCopy)
ORDER BY rowid;
DELETE FROM tblWOServiceUsedHistory WHERE rowid IN (SELECT id FROM temp.tblLaterCopy);
DROP TABLE temp.tblLaterCopy;
DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID;
CREATE UNIQUE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo);
