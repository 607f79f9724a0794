-- PostgreSQL, step 0013: the service history's lines from an index alone (step 0013 of the main
-- file on SQLite).
CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID_Lines
    ON tblWOServiceUsedHistory (ServiceUsedID, WorkorderNo, EquipmentID, ServiceName, CompleteDate,
                                CrewNumber, CostEstimate, Skip, CountValue);
