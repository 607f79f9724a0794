-- Harvenlode-indicator.db, step 0001: the tables written through the indicator connection
-- (lookup lists, sites, locations, cost centres, crews, options, grid layouts, local error list),
-- with their indexes. Writes here commit at once and survive a rollback of the main file's
-- edit transaction. Conventions as in the main file (docs/schema.md).

-- Every lookup list, as one tree. A list is a header row whose ItemID is the fixed list id
-- (1 and 3 to 17), the items of a plain list carry the list id as ParentID, the items of the
-- cascaded lists (7 Make Type, 9 Model Type, 11 State) the ItemID of their parent item.
-- No row may have ParentID -1: -1 is the program's "empty list" parent.
CREATE TABLE tblIndicator (
    ItemID    INTEGER PRIMARY KEY AUTOINCREMENT,
    ParentID  INTEGER,
    ItemName  TEXT COLLATE NOCASE,
    Show      INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no: non-zero = shown
    FSize     INTEGER DEFAULT 0                                -- always 0
);
CREATE INDEX idx_tblIndicator_ParentID ON tblIndicator (ParentID);

-- Sites.
CREATE TABLE tblSite (
    SiteID    INTEGER PRIMARY KEY AUTOINCREMENT,
    SiteName  TEXT COLLATE NOCASE,
    Address   TEXT COLLATE NOCASE,
    City      TEXT COLLATE NOCASE,
    StateID   INTEGER,                       -- tblIndicator.ItemID, list 11 (State)
    Zip       TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblSite_StateID ON tblSite (StateID);

-- Locations within a site. LocationID is held in the program as a 16-bit integer.
CREATE TABLE tblLocation (
    LocationID    INTEGER PRIMARY KEY AUTOINCREMENT,
    LocationName  TEXT COLLATE NOCASE,
    Description   TEXT COLLATE NOCASE,
    Site          INTEGER                    -- tblSite.SiteID
);
CREATE INDEX idx_tblLocation_Site ON tblLocation (Site);

-- Cost centres. Description is copied by name into the service history.
CREATE TABLE tblCostCenter (
    CostCenterID  INTEGER PRIMARY KEY AUTOINCREMENT,
    Description   TEXT COLLATE NOCASE,
    Budget        REAL
);

-- Crews. CrewID 0 in a referencing column means no crew, CrewNumber is the number users know
-- the crew by (one crew per number, kept so by the crew screen).
CREATE TABLE tblCrew (
    CrewID       INTEGER PRIMARY KEY AUTOINCREMENT,
    CrewNumber   INTEGER,
    Description  TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblCrew_CrewNumber ON tblCrew (CrewNumber);

-- Options: one row per stored key. A per-machine key is the installation GUID (32 upper-case
-- hexadecimal digits) directly followed by the key. Keys match without regard to case.
CREATE TABLE tblSysOption (
    SysOption  TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    itemValue  TEXT COLLATE NOCASE           -- NULL reads as an empty text
);

-- Saved grid column layouts, one row per form, grid and column, a save replaces all rows of a
-- form and grid at once.
CREATE TABLE tblGridSetting (
    FormName   TEXT COLLATE NOCASE,
    Tablename  TEXT COLLATE NOCASE,          -- the grid's identifier chosen by the form
    FieldName  TEXT COLLATE NOCASE,          -- the grid column's name
    FPosition  INTEGER,                      -- column position from 0
    Width      INTEGER,
    SortType   INTEGER                       -- 0 none, 1 ascending, 2 descending
);
CREATE INDEX idx_tblGridSetting_FormName_Tablename ON tblGridSetting (FormName, Tablename);

-- Local error log, append-only.
CREATE TABLE tblErrorList (
    ErrNumber       INTEGER,
    ErrDescription  TEXT COLLATE NOCASE,
    LineNumber      INTEGER,
    UserMsg         TEXT COLLATE NOCASE,
    ModuleName      TEXT COLLATE NOCASE,
    ProcedureName   TEXT COLLATE NOCASE,
    ErrDateTime     TEXT,                    -- date-time the report was stored
    UserEmail       TEXT COLLATE NOCASE
);
