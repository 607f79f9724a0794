-- Harvenlode-indicator.db, step 0003: a version in each row the record screens update. Every
-- update through a manager counts it up; an update of a row read at an older version is
-- refused, so a save never silently overwrites what another program saved meanwhile.
ALTER TABLE tblCostCenter ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblCrew ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
