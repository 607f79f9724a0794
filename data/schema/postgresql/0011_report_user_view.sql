-- PostgreSQL, step 0011: what users' stored queries see of tblUser. They run as the role
-- harvenlode_report (harvenlode-setup grants it SELECT on every table but tblUser), whose search
-- path reads this schema first: tblUser there is this view, without the password hashes.
CREATE SCHEMA harvenlode_report;
CREATE VIEW harvenlode_report.tblUser AS SELECT
    UserName, EmployeeID, EqAdd, EqMod, EqDel, SerAdd, SerMod, SerDel, PaAdd, PaMod, PaDel,
    EqList, EqDetail, EqCountSheet, ExpOnEq, EqUtilization, EqCrewHistory, EqScanHistory,
    InspDatReading, LicRenDateReading, WOHistory, SerList, SerEqName, SerHistory,
    SerHistoryTime, InvReport, InvReorderReport, InvOrUpSer, InvPartUsage, InvPartHistory,
    RowVersion
    FROM tblUser;
