-- PostgreSQL, step 0004: the dashboard's work tree reads the services due in the last 30 days
-- and the work orders not yet completed (step 0005 of the main file on SQLite).
CREATE INDEX idx_tblServiceUsed_NextScheduledDate ON tblServiceUsed (NextScheduledDate);
CREATE INDEX idx_tblWorkorder_CompletedDate ON tblWorkorder (CompletedDate);
