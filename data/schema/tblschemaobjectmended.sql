-- Views and triggers of the office's own whose text named their own database file "main", which
-- SQLite cannot read where the program's other connection attaches the file under another name:
-- made again without the name (the same in their own file) by the start that found them, or by
-- the change-script row that made them, their text as it was kept here. Made in the file that
-- holds them (either file) when the first one is kept. No key.
CREATE TABLE IF NOT EXISTS tblSchemaObjectMended (
    Kind       TEXT COLLATE NOCASE,  -- view or trigger
    Name       TEXT COLLATE NOCASE,
    TableName  TEXT COLLATE NOCASE,  -- the table or view a trigger is on; a view's own name
    Sql        TEXT,                 -- its text as the file held it
    MadeAs     TEXT,                 -- its text as made again; NULL: not made again
    MendedOn   TEXT,                 -- when, yyyy-MM-dd HH:mm:ss
    Told       INTEGER NOT NULL DEFAULT 0  -- 1 once the office was told
);
