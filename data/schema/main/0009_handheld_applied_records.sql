-- Harvenlode.db, step 0009: the records of the second import's files that an import has applied,
-- by file name and a hash of the record (its section, its attributes and how many identical
-- records precede it in the file), written in the file's transaction. A kept file imported
-- again applies only the records not found here.
CREATE TABLE tblHandheldAppliedRecord (
    FileName   TEXT NOT NULL,
    RecordKey  TEXT NOT NULL,                -- SHA-256, hex
    AppliedOn  TEXT NOT NULL,                -- date-time
    PRIMARY KEY (FileName, RecordKey)
);
