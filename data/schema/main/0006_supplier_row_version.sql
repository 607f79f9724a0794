-- Harvenlode.db, step 0006: a version in each supplier row, counted up by every update through
-- the supplier manager; an update of a row read at an older version is refused.
ALTER TABLE tblSupplier ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
