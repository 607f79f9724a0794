-- PostgreSQL, step 0009: the records of the second import's files that an import has applied
-- (step 0009 of the main file on SQLite).
CREATE TABLE tblHandheldAppliedRecord (
    FileName   text NOT NULL,
    RecordKey  text NOT NULL,                -- SHA-256, hex
    AppliedOn  text NOT NULL,                -- date-time
    PRIMARY KEY (FileName, RecordKey)
);
