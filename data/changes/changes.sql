-- The change script of this release, as rows of tblChanges (table: data/schema/changes.sql).
-- harvenlode-setup turns this file into Script/DBChanges.db; the program applies the rows whose
-- DBversion is above the database's option DBVERSION at its next start and then deletes the
-- file. Rows are never edited or removed once released: a later release appends rows with a
-- higher DBversion. Statements are in SQLite's dialect.
--
-- Columns: Id (unique), DBversion, squence (order within the version), QType ('INSERT' guards
-- the row against data already there), TableName, DbQuery, and for option rows ParentId (the
-- value), Value (the option key) and EndString (what closes the statement). Status starts 0.

-- Version 1: the log-in switch's default, log-in off, for a database without the switch; the
-- guard refuses it where it would switch log-in (a database whose switch was removed keeps
-- asking for a log-in). Row 1 (the administrator) is withdrawn: no row may write tblUser, and the
-- schema's seed already holds the administrator.
INSERT INTO tblChanges (Id, DBversion, squence, QType, TableName, DbQuery, ParentId, Value, EndString) VALUES
    (2, 1, 2, 'INSERT', 'tblSysOption',
     'INSERT INTO tblSysOption (itemValue, SysOption) VALUES (', '0', 'SECURITYONOFF', ')');
