-- What the office is told of what the schema steps kept aside or found in the file (tables in a
-- step's way, objects and columns of the office's own, the office's keys): written in the step's
-- transaction, so that a program stopped before it told them leaves them to be told, and told
-- once by the program's next update of the database (its start, File > Update Database), marked
-- told once shown. Made in the file whose step first writes one.
CREATE TABLE IF NOT EXISTS tblSchemaNotice (
    Id       INTEGER PRIMARY KEY,
    Kind     TEXT COLLATE NOCASE,  -- what it tells of: a table set aside, a key, ...
    Subject  TEXT,                 -- what it is of: a later line of its kind and subject replaces it
    Said     TEXT,                 -- the line the office is told
    MadeOn   TEXT,                 -- when, yyyy-MM-dd HH:mm:ss
    Told     INTEGER NOT NULL DEFAULT 0  -- 1 once the office was told
);
