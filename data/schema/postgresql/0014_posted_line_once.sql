-- PostgreSQL, step 0014: the service history holds a posted line once (step 0014 of the main file
-- on SQLite). Copies of a line, alike or not, written by two workstations that posted one work
-- order at the same moment: the earliest stays (the earliest completed date, among copies of one
-- date the first in the table), the others move to tblServiceHistoryDuplicate, where Told = 0
-- until the office has been told of them. Their part lines and the stock they took stay as those
-- postings left them. The history takes no row while the step runs.
LOCK TABLE tblWOServiceUsedHistory IN SHARE ROW EXCLUSIVE MODE;
CREATE TABLE tblServiceHistoryDuplicate (
    WorkorderNo        bigint,
    ServiceUsedID      bigint,
    EquipmentID        bigint,
    ServiceID          bigint,
    ServiceName        citext,
    CrewID             bigint,
    CrewNumber         bigint,
    LastDateScheduled  text,
    LastDatePerformed  text,
    NextScheduleddate  text,
    CostCenterID       citext,
    SeparateWo         citext,
    LaborEstimate      double precision,
    CostEstimate       double precision,
    Note               citext,
    Period             citext,
    jobNo              bigint,
    CountValue         bigint,
    Skip               bigint NOT NULL DEFAULT 0,
    StartTime          citext,
    EndTime            citext,
    Workhrs            citext,
    SupplierID         bigint,
    SupplierName       citext,
    StartDate          text,
    CompleteDate       text,
    Told               bigint NOT NULL DEFAULT 0  -- yes/no: the office was told
);
CREATE TRIGGER tblServiceHistoryDuplicate_null_as_zero
    BEFORE INSERT OR UPDATE ON tblServiceHistoryDuplicate
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('skip', 'told');
WITH later AS (
    SELECT ctid FROM (
        SELECT ctid, row_number() OVER (
            PARTITION BY ServiceUsedID, WorkorderNo
            ORDER BY CompleteDate IS NULL, CompleteDate, ctid) AS copy
        FROM tblWOServiceUsedHistory
        WHERE ServiceUsedID IS NOT NULL AND WorkorderNo IS NOT NULL) AS lines
    WHERE copy > 1
), moved AS (
    DELETE FROM tblWOServiceUsedHistory WHERE ctid IN (SELECT ctid FROM later) RETURNING *
)
INSERT INTO tblServiceHistoryDuplicate (WorkorderNo, ServiceUsedID, EquipmentID, ServiceID,
    ServiceName, CrewID, CrewNumber, LastDateScheduled, LastDatePerformed, NextScheduleddate,
    CostCenterID, SeparateWo, LaborEstimate, CostEstimate, Note, Period, jobNo, CountValue, Skip,
    StartTime, EndTime, Workhrs, SupplierID, SupplierName, StartDate, CompleteDate)
SELECT WorkorderNo, ServiceUsedID, EquipmentID, ServiceID, ServiceName, CrewID, CrewNumber,
    LastDateScheduled, LastDatePerformed, NextScheduleddate, CostCenterID, SeparateWo,
    LaborEstimate, CostEstimate, Note, Period, jobNo, CountValue, Skip, StartTime, EndTime,
    Workhrs, SupplierID, SupplierName, StartDate, CompleteDate
FROM moved;
DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID;
CREATE UNIQUE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo);
