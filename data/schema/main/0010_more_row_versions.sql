-- Harvenlode.db, step 0010: a version in each unit, library service, attached service, part,
-- work order and work-order line row, counted up by every update of the row; a save of a row
-- read at an older version is refused, so a workstation never silently overwrites what another
-- one saved meanwhile (as step 0004 does for the users).
ALTER TABLE tblEquipment ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblServices ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblServiceUsed ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblPart ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblWorkorder ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblWoServiceUsed ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tblWoPartUsed ADD COLUMN RowVersion INTEGER NOT NULL DEFAULT 0;
