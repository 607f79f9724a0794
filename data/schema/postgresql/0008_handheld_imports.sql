-- PostgreSQL, step 0008: the return files of the handheld that an import has committed (step
-- 0008 of the main file on SQLite), by name and content hash.
CREATE TABLE tblHandheldImport (
    FileName     text NOT NULL,
    ContentHash  text NOT NULL,              -- SHA-256 of the file's bytes, hex
    ImportedOn   text NOT NULL,              -- date-time
    PRIMARY KEY (FileName, ContentHash)
);
