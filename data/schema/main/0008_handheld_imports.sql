-- Harvenlode.db, step 0008: the return files of the handheld that an import has committed, by
-- name and content hash, written in the import's own transaction. A file found here again (its
-- removal after the commit failed) is skipped and removed by the next import, never read twice.
CREATE TABLE tblHandheldImport (
    FileName     TEXT NOT NULL,
    ContentHash  TEXT NOT NULL,              -- SHA-256 of the file's bytes, hex
    ImportedOn   TEXT NOT NULL,              -- date-time
    PRIMARY KEY (FileName, ContentHash)
);
