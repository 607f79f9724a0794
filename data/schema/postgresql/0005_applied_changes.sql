-- PostgreSQL, step 0005: which rows of the change script this database has received (step 0003
-- of the main file on SQLite). A row whose Id is listed never runs again.
CREATE TABLE tblAppliedChange (
    Id         bigint PRIMARY KEY,           -- tblChanges.Id of the change-script row
    DBversion  double precision NOT NULL,    -- that row's version
    AppliedOn  text NOT NULL                 -- date-time
);
