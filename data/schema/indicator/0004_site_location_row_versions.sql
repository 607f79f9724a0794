-- Harvenlode-indicator.db, step 0004: a version in each site and location row, counted up by
-- every update through their managers; an update of a row read at an older version is refused.
ALTER TABLE tblSite ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblLocation ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
