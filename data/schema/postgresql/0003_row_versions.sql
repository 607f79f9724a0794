-- PostgreSQL, step 0003: a version in each row the record screens and the user manager update
-- (as steps 0003 and 0004 of the indicator file and 0004 and 0006 of the main file on SQLite).
-- Every update through a manager counts it up; an update of a row read at an older version is
-- refused.
ALTER TABLE tblCostCenter ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblCrew ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblUser ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblSupplier ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblSite ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblLocation ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
