-- PostgreSQL, step 0012: indexes that answer the big lists from the index alone (step 0012 of
-- the main file on SQLite).
-- The dashboard's work tree and the work-order screen's print list.
CREATE INDEX idx_tblServiceUsed_NextScheduledDate_Inactive
    ON tblServiceUsed (NextScheduledDate, Inactive, EquipmentID, ServiceUsedID, CrewID);
-- The expense report.
CREATE INDEX idx_tblWOServiceUsedHistory_EquipmentID_Costs
    ON tblWOServiceUsedHistory (EquipmentID, ServiceUsedID, CostEstimate, Workhrs);
CREATE INDEX idx_tblWoPartHistory_ServiceusedID_Costs
    ON tblWoPartHistory (ServiceusedID, Price, QuantityUsed);
-- The next due date's look-up of a unit's latest reading of a meter (latest date, then the higher
-- value): the value joins the index, so the look-up reads neither the table nor a sort.
DROP INDEX idx_tblEquipmentCount_EquipmentID_CountType_ChangeDate;
CREATE INDEX idx_tblEquipmentCount_EquipmentID_CountType_ChangeDate
    ON tblEquipmentCount (EquipmentID, CountType, ChangeDate, CountValue);
