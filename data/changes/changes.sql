-- The change script of this release, as rows of tblChanges (table: data/schema/changes.sql).
-- harvenlode-setup turns this file into Script/DBChanges.db; the program applies the rows whose
-- DBversion is above the database's option DBVERSION at its next start and then deletes the
-- file. Rows are never edited or removed once released: a later release appends rows with a
-- higher DBversion. Statements are in SQLite's dialect.
--
-- Columns: Id (unique), DBversion, squence (order within the version), QType ('INSERT' guards
-- the row against data already there), TableName, DbQuery, and for option rows ParentId (the
-- value), Value (the option key) and EndString (what closes the statement). Status starts 0.

-- Version 1: the rows log-in relies on. The administrator, with every right and no password
-- (harvenlode-setup sets it), and log-in switched off. Neither replaces a row that is there.
INSERT INTO tblChanges (Id, DBversion, squence, QType, TableName, DbQuery, ParentId, Value, EndString) VALUES
    (1, 1, 1, 'INSERT', 'tblUser',
     'INSERT INTO tblUser (UserName, Password, EmployeeID, EqAdd, EqMod, EqDel, SerAdd, SerMod, SerDel, PaAdd, PaMod, PaDel, EqList, EqDetail, EqCountSheet, ExpOnEq, EqUtilization, EqCrewHistory, EqScanHistory, InspDatReading, LicRenDateReading, WOHistory, SerList, SerEqName, SerHistory, SerHistoryTime, InvReport, InvReorderReport, InvOrUpSer, InvPartUsage, InvPartHistory) VALUES (''admin'', NULL, ''  '', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'', ''1'')',
     NULL, NULL, NULL),
    (2, 1, 2, 'INSERT', 'tblSysOption',
     'INSERT INTO tblSysOption (itemValue, SysOption) VALUES (', '0', 'SECURITYONOFF', ')');
