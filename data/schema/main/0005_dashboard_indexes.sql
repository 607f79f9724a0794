-- Harvenlode.db, step 0005: the dashboard's work tree reads the attached services due in the
-- last 30 days and the work orders not yet completed.
CREATE INDEX idx_tblServiceUsed_NextScheduledDate ON tblServiceUsed (NextScheduledDate);
CREATE INDEX idx_tblWorkorder_CompletedDate ON tblWorkorder (CompletedDate);
