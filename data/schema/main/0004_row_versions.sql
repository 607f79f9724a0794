-- Harvenlode.db, step 0004: a version in each user row, counted up by every update through the
-- user manager; an update of a row read at an older version is refused, so a save never
-- silently overwrites what another program saved meanwhile. (Step 0003 of this file is taken.)
ALTER TABLE tblUser ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
