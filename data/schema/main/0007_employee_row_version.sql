-- Harvenlode.db, step 0007: a version in each employee row, counted up by every update through
-- its manager; an update of a row read at an older version is refused.
ALTER TABLE tblEmployee ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
