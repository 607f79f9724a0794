-- PostgreSQL, step 0002: the seed rows of both SQLite files' steps 0002 (the administrator user,
-- the quick-find fields, the lookup-list headers and the option defaults).

INSERT INTO tblUser (
    UserName, Password, EmployeeID,
    EqAdd, EqMod, EqDel, SerAdd, SerMod, SerDel, PaAdd, PaMod, PaDel,
    EqList, EqDetail, EqCountSheet, ExpOnEq, EqUtilization, EqCrewHistory, EqScanHistory,
    InspDatReading, LicRenDateReading, WOHistory, SerList, SerEqName, SerHistory, SerHistoryTime,
    InvReport, InvReorderReport, InvOrUpSer, InvPartUsage, InvPartHistory
) VALUES (
    'admin', NULL, '  ',
    '1', '1', '1', '1', '1', '1', '1', '1', '1',
    '1', '1', '1', '1', '1', '1', '1',
    '1', '1', '1', '1', '1', '1', '1',
    '1', '1', '1', '1', '1'
);

-- Quick-find fields. Rules the rows follow:
--   * FieldDesc is the caption AND the name of a column of that table's quick-find list query,
--   * the quick find drops the lowest RowID of every table but tblEmployee from its field list,
--     so those tables start with a row that is never offered (the hidden key column, or for
--     tblPart the "Inactive" row, which the part quick find also leaves out by name),
--   * each caller's default field (EmployeeID, UnitNo, Name, PartID) is an offered row,
--   * FieldType: INT, DECIMAL, DATETIME compare for equality, VARCHAR (and the others) by prefix.
-- Rows are read in RowID order.
INSERT INTO tblTableFields (RowID, TableName, FieldName, FieldDesc, FieldType) VALUES
    (1,  'tblEmployee', 'EmployeeID',        'Employee Number',   'VARCHAR'),
    (2,  'tblEmployee', 'Lastname',          'Last Name',         'VARCHAR'),
    (3,  'tblEmployee', 'FirstName',         'First Name',        'VARCHAR'),
    (4,  'tblEmployee', 'InitialName',       'Initial Name',      'VARCHAR'),
    (5,  'tblEmployee', 'Address',           'Address',           'VARCHAR'),
    (6,  'tblEmployee', 'City',              'City',              'VARCHAR'),
    (7,  'tblEmployee', 'State',             'State',             'VARCHAR'),
    (8,  'tblEmployee', 'Zip',               'Zip',               'VARCHAR'),
    (9,  'tblEmployee', 'Country',           'Country',           'VARCHAR'),
    (10, 'tblEmployee', 'Email',             'Email',             'VARCHAR'),
    (11, 'tblEmployee', 'Phone',             'Phone',             'VARCHAR'),
    (12, 'tblEmployee', 'CellPhone',         'CellPhone',         'VARCHAR'),
    (13, 'tblEmployee', 'Pager',             'Pager',             'VARCHAR'),
    (14, 'tblEmployee', 'LicenseNo',         'License No',        'VARCHAR'),
    (15, 'tblEmployee', 'Site',              'Site',              'VARCHAR'),
    (16, 'tblEmployee', 'Skills',            'Skills',            'VARCHAR'),
    (17, 'tblEmployee', 'Crew',              'Crew',              'VARCHAR'),
    (18, 'tblEmployee', 'EmpPosition',       'Employee Position', 'VARCHAR'),
    (19, 'tblEmployee', 'LaborCost',         'Labor Cost',        'DECIMAL'),
    (20, 'tblEmployee', 'LaborRate',         'Labor Rate',        'DECIMAL'),
    (21, 'tblEquipment', 'EquipmentID',      'EquipmentID',       'INT'),
    (22, 'tblEquipment', 'UnitNo',           'Unit No',           'VARCHAR'),
    (23, 'tblEquipment', 'EquipmentName',    'Name',              'VARCHAR'),
    (24, 'tblEquipment', 'EquipmentType',    'Type',              'VARCHAR'),
    (25, 'tblEquipment', 'EquipmentMake',    'Make',              'VARCHAR'),
    (26, 'tblEquipment', 'EquipmentModel',   'Model',             'VARCHAR'),
    (27, 'tblEquipment', 'EquipmentSerialNo', 'Serial No',        'VARCHAR'),
    (28, 'tblEquipment', 'SiteID',           'Site',              'VARCHAR'),
    (29, 'tblEquipment', 'LocationID',       'Location',          'VARCHAR'),
    (30, 'tblEquipment', 'CrewID',           'Assigned to',       'VARCHAR'),
    (31, 'tblEquipment', 'LicenseNo',        'License',           'VARCHAR'),
    (32, 'tblPart', 'Inactive',              'Inactive',          'BIT'),
    (33, 'tblPart', 'PartID',                'Part Number',       'VARCHAR'),
    (34, 'tblPart', 'Description',           'Description',       'VARCHAR'),
    (35, 'tblPart', 'PartCategoryID',        'Part Category',     'VARCHAR'),
    (36, 'tblPart', 'Quantity',              'Qty on Hand',       'DECIMAL'),
    (37, 'tblPart', 'Price',                 'Price',             'DECIMAL'),
    (38, 'tblPart', 'SupplierID',            'Supplier',          'VARCHAR'),
    (39, 'tblSupplier', 'SupplierID',        'SupplierID',        'INT'),
    (40, 'tblSupplier', 'Name',              'Name',              'VARCHAR'),
    (41, 'tblSupplier', 'Phone',             'Phone',             'VARCHAR'),
    (42, 'tblSupplier', 'Fax',               'Fax',               'VARCHAR'),
    (43, 'tblSupplier', 'Address',           'Address',           'VARCHAR'),
    (44, 'tblSupplier', 'Address2',          'Address2',          'VARCHAR'),
    (45, 'tblSupplier', 'City',              'City',              'VARCHAR'),
    (46, 'tblSupplier', 'State',             'State',             'VARCHAR'),
    (47, 'tblSupplier', 'Zip',               'Zip',               'VARCHAR'),
    (48, 'tblSupplier', 'Tax',               'Tax',               'VARCHAR'),
    (49, 'tblSupplier', 'Terms',             'Terms',             'VARCHAR'),
    (50, 'tblSupplier', 'CreditLimit',       'Credit Limit',      'DECIMAL'),
    (51, 'tblSupplier', 'Email',             'Email',             'VARCHAR'),
    (52, 'tblSupplier', 'WebSite',           'WebSite',           'VARCHAR'),
    (53, 'tblSupplier', 'Atten',             'Atten',             'VARCHAR'),
    (54, 'tblSupplier', 'LicenseNo',         'License No',        'VARCHAR'),
    (55, 'tblSupplier', 'ContactName',       'Contact Name',      'VARCHAR');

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
