-- PostgreSQL, step 0019: the triggers that store 0 for a yes/no value given none (as SQLite's ON
-- CONFLICT REPLACE does) run their function only for a row that is given none. Each called it for
-- every row written, and the function reads the whole row as JSON: some 55 microseconds a row of
-- the units' services, most of the time of an update of a crew's or a library service's
-- thousands of services. The server tests a trigger's WHEN condition itself, so a row whose yes/no
-- values are all given calls nothing. What a row stores is as before.
DROP TRIGGER IF EXISTS tblPart_null_as_zero ON tblPart;
CREATE TRIGGER tblPart_null_as_zero BEFORE INSERT OR UPDATE ON tblPart
    FOR EACH ROW WHEN (NEW.inactive IS NULL OR NEW.trackinventory IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('inactive', 'trackinventory');
DROP TRIGGER IF EXISTS tblServiceUsed_null_as_zero ON tblServiceUsed;
CREATE TRIGGER tblServiceUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblServiceUsed
    FOR EACH ROW WHEN (NEW.inactive IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('inactive');
DROP TRIGGER IF EXISTS tblWorkorder_null_as_zero ON tblWorkorder;
CREATE TRIGGER tblWorkorder_null_as_zero BEFORE INSERT OR UPDATE ON tblWorkorder
    FOR EACH ROW WHEN (NEW.printed IS NULL OR NEW.complete IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('printed', 'complete');
DROP TRIGGER IF EXISTS tblWoServiceUsed_null_as_zero ON tblWoServiceUsed;
CREATE TRIGGER tblWoServiceUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblWoServiceUsed
    FOR EACH ROW WHEN (NEW.completed IS NULL OR NEW.skip IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('completed', 'skip');
DROP TRIGGER IF EXISTS tblWoPartUsed_null_as_zero ON tblWoPartUsed;
CREATE TRIGGER tblWoPartUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblWoPartUsed
    FOR EACH ROW WHEN (NEW.used IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('used');
DROP TRIGGER IF EXISTS tblWOServiceUsedHistory_null_as_zero ON tblWOServiceUsedHistory;
CREATE TRIGGER tblWOServiceUsedHistory_null_as_zero BEFORE INSERT OR UPDATE ON tblWOServiceUsedHistory
    FOR EACH ROW WHEN (NEW.skip IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('skip');
DROP TRIGGER IF EXISTS tblIndicator_null_as_zero ON tblIndicator;
CREATE TRIGGER tblIndicator_null_as_zero BEFORE INSERT OR UPDATE ON tblIndicator
    FOR EACH ROW WHEN (NEW.show IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('show');
DROP TRIGGER IF EXISTS tblServiceHistoryDuplicate_null_as_zero ON tblServiceHistoryDuplicate;
CREATE TRIGGER tblServiceHistoryDuplicate_null_as_zero BEFORE INSERT OR UPDATE ON tblServiceHistoryDuplicate
    FOR EACH ROW WHEN (NEW.skip IS NULL OR NEW.told IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('skip', 'told');
DROP TRIGGER IF EXISTS tblWoServiceUsedAside_null_as_zero ON tblWoServiceUsedAside;
CREATE TRIGGER tblWoServiceUsedAside_null_as_zero BEFORE INSERT OR UPDATE ON tblWoServiceUsedAside
    FOR EACH ROW WHEN (NEW.told IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('told');
DROP TRIGGER IF EXISTS tblWoPartUsedAside_null_as_zero ON tblWoPartUsedAside;
CREATE TRIGGER tblWoPartUsedAside_null_as_zero BEFORE INSERT OR UPDATE ON tblWoPartUsedAside
    FOR EACH ROW WHEN (NEW.told IS NULL)
    EXECUTE FUNCTION hl_null_as_zero('told');
