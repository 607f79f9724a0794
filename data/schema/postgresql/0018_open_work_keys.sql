-- PostgreSQL, step 0018: keys tie a work-order line to its work order and a part line to its line
-- (step 0018 of the main file on SQLite), so that the database refuses a row without its parent
-- whatever writer forgets to hold it. First the rows without a parent that a build before this
-- step could still leave (a service or a part added on one workstation while another posted or
-- deleted its work order or line) move aside, as step 0017 moved them: to tblWoServiceUsedAside
-- and tblWoPartUsedAside, with Told = 0 until the office has been told of them. The three tables
-- take no row while the step runs.
LOCK TABLE tblWorkorder, tblWoServiceUsed, tblWoPartUsed IN SHARE ROW EXCLUSIVE MODE;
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
ALTER TABLE tblWoServiceUsed
    ADD FOREIGN KEY (WorkOrderNo) REFERENCES tblWorkorder (WorkorderNo);
ALTER TABLE tblWoPartUsed
    ADD FOREIGN KEY (ServiceUsedID) REFERENCES tblWoServiceUsed (NServiceUsedID);
