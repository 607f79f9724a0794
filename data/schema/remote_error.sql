-- The remote error-report table tblError (a separate, optional error database). The program
-- only inserts rows, Reply is always written as 0.
CREATE TABLE tblError (
    ErrNumber       INTEGER,
    ErrDescription  TEXT COLLATE NOCASE,
    LineNumber      INTEGER,
    UserMsg         TEXT COLLATE NOCASE,
    ModuleName      TEXT COLLATE NOCASE,
    ProcedureName   TEXT COLLATE NOCASE,
    UserEmail       TEXT COLLATE NOCASE,
    Username        TEXT COLLATE NOCASE,
    APPversion      TEXT COLLATE NOCASE,
    DBversion       TEXT COLLATE NOCASE,
    WindowVersion   TEXT COLLATE NOCASE,
    WinVersionNo    TEXT COLLATE NOCASE,
    ServicePack     TEXT COLLATE NOCASE,
    Reply           INTEGER,
    ErrdateTime     TEXT                     -- date-time of the report
);
