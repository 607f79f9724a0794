-- Indexes, triggers, views, table constraints and column definitions of the office's own that
-- stood on a table a schema step of the SQLite file made anew (or named it), and that SQLite
-- refused to make again on the new table: kept here with their text, so that none is dropped
-- without a word, and told once by the update that ran the step. Made in Harvenlode.db by the
-- step runner when it first keeps one. No key.
CREATE TABLE IF NOT EXISTS tblSchemaObjectKept (
    Kind       TEXT COLLATE NOCASE,  -- index, trigger, view, constraint or column
    Name       TEXT COLLATE NOCASE,
    TableName  TEXT COLLATE NOCASE,  -- the table made anew
    Sql        TEXT,                 -- its text as the file held it
    Reason     TEXT                  -- SQLite's refusal
);
