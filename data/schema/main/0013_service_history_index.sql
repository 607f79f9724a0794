-- Harvenlode.db, step 0013: the service history's lines from an index alone. The report reads
-- every posted line with these columns, grouped by the line's number. Walked through this index
-- in that order, it reads neither the table at random nor each line's parts out of order, so its
-- time grows with the lines.
CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_Lines
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo, EquipmentID, ServiceName, CompleteDate,
                                CrewNumber, CostEstimate, Skip, CountValue);
