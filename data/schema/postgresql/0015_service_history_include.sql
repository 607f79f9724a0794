-- PostgreSQL, step 0015: the service history's lines index of step 0013 in the server's own
-- form, with no SQLite twin (SQLite has no included columns). The line's number, by which the
-- reports walk the lines and join their parts, is the index's one key column; the other columns
-- the reports read ride along as INCLUDE columns, so the lines are still read from the index
-- alone while its key holds the number only.
DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_Lines;
CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_Lines
    ON tblWOServiceUsedHistory (ServiceUsedID)
    INCLUDE (WorkorderNo, EquipmentID, ServiceName, CompleteDate, CrewNumber, CostEstimate, Skip,
             CountValue);
