-- Harvenlode.db, step 0002: seed rows. The administrator user and the searchable fields of the
-- quick-find screens.

-- The administrator. Every right granted. The password stays NULL here: the set-up step asks
-- for it and stores it, no password is built into the program.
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
