-- Harvenlode-indicator.db, step 0002: seed rows. The header rows of the lookup lists (fixed ids
-- 1 and 3 to 17, id 2 is not a list) and the option defaults of a new database.

-- List headers. The lookup-list editor recognises the cascaded lists by the header names
-- "Make Type" (7), "Model Type" (9) and "State" (11), report filters find list 4 by its name
-- "Equipment Type". Nothing reads a header's ParentID, 0 keeps it clear of every list id and of
-- the empty-list parent -1.
INSERT INTO tblIndicator (ItemID, ParentID, ItemName, Show, FSize) VALUES
    (1, 0, 'Country', 1, 0),
    (3, 0, 'Employee Position', 1, 0),
    (4, 0, 'Equipment Type', 1, 0),
    (5, 0, 'Fuel Type', 1, 0),
    (6, 0, 'Lease Company', 1, 0),
    (7, 0, 'Make Type', 1, 0),
    (8, 0, 'Manufacture Type', 1, 0),
    (9, 0, 'Model Type', 1, 0),
    (10, 0, 'Part Category', 1, 0),
    (11, 0, 'State', 1, 0),
    (12, 0, 'Tire Type', 1, 0),
    (13, 0, 'Vehicle Body Type', 1, 0),
    (14, 0, 'Vehicle Chassis Type', 1, 0),
    (15, 0, 'Vehicle Engine Type', 1, 0),
    (16, 0, 'Vehicle Trans Type', 1, 0),
    (17, 0, 'Engine Make', 1, 0);

-- Log-in is off in a new database ("1" switches it on, the Options dialog writes "0"/"1").
INSERT INTO tblSysOption (SysOption, itemValue) VALUES ('SECURITYONOFF', '0');
