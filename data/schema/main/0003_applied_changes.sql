-- Harvenlode.db, step 0003: which rows of the change script this database has received.
-- The script file is written anew (every row pending) by each run of the set-up, so the
-- applied state lives here: a row whose Id is listed never runs again. A row and its entry
-- here are written in one transaction.
CREATE TABLE tblAppliedChange (
    Id         INTEGER PRIMARY KEY,          -- tblChanges.Id of the change-script row
    DBversion  REAL NOT NULL,                -- that row's version
    AppliedOn  TEXT NOT NULL                 -- date-time
);
