-- PostgreSQL, step 0007: a version in each employee row (as step 0007 of the main file on
-- SQLite), counted up by every update through its manager; an update of a row read at an older
-- version is refused.
ALTER TABLE tblEmployee ADD COLUMN RowVersion bigint NOT NULL DEFAULT 0;
