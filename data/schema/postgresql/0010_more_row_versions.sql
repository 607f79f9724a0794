-- PostgreSQL, step 0010: a version in each unit, library service, attached service, part, work
-- order and work-order line row (as step 0010 of the main file on SQLite), counted up by every
-- update of the row; a save of a row read at an older version is refused.
ALTER TABLE tblEquipment ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblServices ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblServiceUsed ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblPart ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblWorkorder ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblWoServiceUsed ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
ALTER TABLE tblWoPartUsed ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
