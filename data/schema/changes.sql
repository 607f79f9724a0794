-- The change-script file (Script/DBChanges): its one table tblChanges. One row per schema or
-- seed-data change, rows run in order of DBversion, then squence, Status turns 1 once a row
-- has been applied (or skipped by its guard).
CREATE TABLE tblChanges (
    Id         INTEGER PRIMARY KEY,
    DBversion  INTEGER,                      -- database version the row belongs to
    squence    INTEGER,                      -- order within one version
    QType      TEXT COLLATE NOCASE,          -- 'INSERT' (any case) = guarded insert, else run as is
    TableName  TEXT COLLATE NOCASE,          -- target table, tblSysOption and tblTableFields have own guards
    DbQuery    TEXT COLLATE NOCASE,          -- the SQL statement (for option rows: its head)
    ParentId   TEXT COLLATE NOCASE,          -- option rows: first value, field rows: the table name
    Value      TEXT COLLATE NOCASE,          -- option rows: the option key, field rows: the field name
    EndString  TEXT COLLATE NOCASE,          -- option rows: text after the quoted values
    Status     INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0  -- yes/no: 1 = applied
);
CREATE INDEX idx_tblChanges_DBversion_squence ON tblChanges (DBversion, squence);
