-- Harvenlode-indicator.db, step 0005: a version in each lookup-list row, counted up by every
-- update through its manager; an update of a row read at an older version is refused.
ALTER TABLE tblIndicator ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
