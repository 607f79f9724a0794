-- Step 0014 in the first form an earlier build of the main line shipped, kept to make the
-- databases that took it: it made no tblServiceHistoryDuplicate (step 0016 mends that).
-- Harvenlode.db, step 0014: the service history holds a posted line once. An entry is the line's
-- number (ServiceUsedID holds the work-order line's NServiceUsedID) with its work order, as the
-- history's screens find it, and the pair becomes unique; the index on the number alone gives way
-- to it. Two workstations that posted one work order at the same moment could each write its
-- lines, the copies alike in every column: the later copies go. The part history and the stock
-- stay as those postings left them.
DELETE FROM tblWOServiceUsedHistory AS later
WHERE ServiceUsedID IS NOT NULL AND EXISTS (
    SELECT 1 FROM tblWOServiceUsedHistory AS earlier
    WHERE earlier.ServiceUsedID = later.ServiceUsedID AND earlier.rowid < later.rowid
      AND (earlier.WorkorderNo, earlier.EquipmentID, earlier.ServiceID, earlier.ServiceName,
           earlier.CrewID, earlier.CrewNumber, earlier.LastDateScheduled,
           earlier.LastDatePerformed, earlier.NextScheduleddate, earlier.CostCenterID,
           earlier.SeparateWo, earlier.LaborEstimate, earlier.CostEstimate, earlier.Note,
           earlier.Period, earlier.jobNo, earlier.CountValue, earlier.Skip, earlier.StartTime,
           earlier.EndTime, earlier.Workhrs, earlier.SupplierID, earlier.SupplierName,
           earlier.StartDate, earlier.CompleteDate)
       IS (later.WorkorderNo, later.EquipmentID, later.ServiceID, later.ServiceName,
           later.CrewID, later.CrewNumber, later.LastDateScheduled,
           later.LastDatePerformed, later.NextScheduleddate, later.CostCenterID,
           later.SeparateWo, later.LaborEstimate, later.CostEstimate, later.Note,
           later.Period, later.jobNo, later.CountValue, later.Skip, later.StartTime,
           later.EndTime, later.Workhrs, later.SupplierID, later.SupplierName,
           later.StartDate, later.CompleteDate));
DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID;
CREATE UNIQUE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo);
