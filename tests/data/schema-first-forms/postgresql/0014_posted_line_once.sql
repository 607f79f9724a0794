-- Step 0014 in the first form an earlier build of the main line shipped, kept to make the
-- databases that took it: it made no tblServiceHistoryDuplicate (step 0016 mends that).
-- PostgreSQL, step 0014: the service history holds a posted line once (step 0014 of the main file
-- on SQLite). Copies of a line alike in every column, written by two workstations that posted one
-- work order at the same moment, are left once; the part history and the stock stay as those
-- postings left them.
DELETE FROM tblWOServiceUsedHistory AS later
USING tblWOServiceUsedHistory AS earlier
WHERE later.ServiceUsedID = earlier.ServiceUsedID AND earlier.ctid < later.ctid
  AND ROW(earlier.*) IS NOT DISTINCT FROM ROW(later.*);
DROP INDEX idx_tblWOServiceUsedHistory_ServiceUsedID;
CREATE UNIQUE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_WorkorderNo
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo);
