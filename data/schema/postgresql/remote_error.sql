-- The remote error-report table tblError in an error database on PostgreSQL (the twin of
-- data/schema/remote_error.sql): text as citext, whole numbers as bigint, the date-time as text.
CREATE EXTENSION IF NOT EXISTS citext;
CREATE TABLE tblError (
    ErrNumber       bigint,
    ErrDescription  citext,
    LineNumber      bigint,
    UserMsg         citext,
    ModuleName      citext,
    ProcedureName   citext,
    UserEmail       citext,
    Username        citext,
    APPversion      citext,
    DBversion       citext,
    WindowVersion   citext,
    WinVersionNo    citext,
    ServicePack     citext,
    Reply           bigint,
    ErrdateTime     text
);
