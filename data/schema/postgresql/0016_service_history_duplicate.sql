-- PostgreSQL, step 0016: the table of later copies of posted lines (step 0014) where it is
-- missing (step 0016 of the main file on SQLite). Step 0014 first came without it, and a
-- database that took that form holds no copies, so an empty table is all it lacks. The trigger
-- is made anew either way: a database that took the step as it stands keeps its table and rows.
CREATE TABLE IF NOT EXISTS tblServiceHistoryDuplicate (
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
DROP TRIGGER IF EXISTS tblServiceHistoryDuplicate_null_as_zero ON tblServiceHistoryDuplicate;
CREATE TRIGGER tblServiceHistoryDuplicate_null_as_zero
    BEFORE INSERT OR UPDATE ON tblServiceHistoryDuplicate
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('skip', 'told');
