-- What the office is told of what the schema steps kept aside or found in the server database
-- (tables in a step's way, columns of the office's own, the office's keys and the rows they kept
-- where they were): written in the step's transaction, by harvenlode-setup or a workstation's
-- update, and told once by the program's next update of the database (its start, File > Update
-- Database), marked told once shown. Made by the step that first writes one.
CREATE TABLE IF NOT EXISTS tblSchemaNotice (
    Id       bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    Kind     citext,                -- what it tells of: a table set aside, a key, ...
    Subject  text,                  -- what it is of: a later line of its kind and subject replaces it
    Said     text,                  -- the line the office is told
    MadeOn   text,                  -- when, yyyy-MM-dd HH:mm:ss
    Told     bigint NOT NULL DEFAULT 0  -- 1 once the office was told
);
