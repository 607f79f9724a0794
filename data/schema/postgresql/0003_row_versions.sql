-- PostgreSQL, step 0003: a version in each row the record screens update (as the indicator
-- file's step 0003 on SQLite). Every update through a manager counts it up; an update of a row
-- read at an older version is refused.
ALTER TABLE tblCostCenter ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblCrew ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
