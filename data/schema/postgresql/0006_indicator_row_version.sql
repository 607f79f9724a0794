-- PostgreSQL, step 0006: a version in each lookup-list row (as step 0005 of the indicator file
-- on SQLite), counted up by every update through its manager; an update of a row read at an
-- older version is refused.
ALTER TABLE tblIndicator ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
