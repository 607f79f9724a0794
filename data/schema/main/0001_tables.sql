-- Harvenlode.db, step 0001: every table of the main database file, with its indexes.
--
-- Conventions (docs/schema.md has the full page):
--   * text columns are TEXT COLLATE NOCASE: text compares without regard to letter case,
--   * whole numbers, keys and references to keys are INTEGER, numbers with decimals are REAL,
--   * dates are TEXT holding 'YYYY-MM-DD' (date-times 'YYYY-MM-DD HH:MM:SS'), NULL = no date,
--   * "text flag" columns hold the texts '0'/'1' (TEXT COLLATE NOCASE),
--   * "yes/no" columns hold the integers 0/1 (a stored NULL becomes 0, as no yes/no is ever unknown),
--   * keys that the database assigns are INTEGER PRIMARY KEY AUTOINCREMENT (numbers never reused).
-- No foreign keys: the program's use tests guard every delete.

-- ---------------------------------------------------------------------------------------------
-- Master data held in the main file
-- ---------------------------------------------------------------------------------------------

-- Employees. EmployeeID is the typed employee number (upper case).
CREATE TABLE tblEmployee (
    EmployeeID     TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    FirstName      TEXT COLLATE NOCASE,
    Lastname       TEXT COLLATE NOCASE,
    InitialName    TEXT COLLATE NOCASE,
    BirthDate      TEXT,                    -- date
    Gender         TEXT COLLATE NOCASE,     -- '1' male, '2' female, '0' not given
    Address        TEXT COLLATE NOCASE,
    City           TEXT COLLATE NOCASE,
    State          INTEGER,                 -- tblIndicator.ItemID, list 11 (State)
    Country        INTEGER,                 -- tblIndicator.ItemID, list 1 (Country)
    Zip            TEXT COLLATE NOCASE,
    Phone          TEXT COLLATE NOCASE,
    CellPhone      TEXT COLLATE NOCASE,
    Email          TEXT COLLATE NOCASE,
    Pager          TEXT COLLATE NOCASE,
    SS             TEXT COLLATE NOCASE,     -- social-security number
    LicenseNo      TEXT COLLATE NOCASE,     -- driving-licence number
    Site           INTEGER,                 -- tblSite.SiteID
    Skills         TEXT COLLATE NOCASE,
    Crew           INTEGER,                 -- tblCrew.CrewID, 0 = no crew
    EmpPosition    INTEGER,                 -- tblIndicator.ItemID, list 3 (Employee Position)
    LaborCost      REAL,                    -- per hour
    LaborRate      REAL,                    -- per hour
    Inactive       TEXT COLLATE NOCASE,     -- text flag: '1' inactive
    IncludeWoList  TEXT COLLATE NOCASE      -- text flag: '1' counts in work-order crews and crew labour rates
);
CREATE INDEX idx_tblEmployee_Crew ON tblEmployee (Crew);
CREATE INDEX idx_tblEmployee_Site ON tblEmployee (Site);
CREATE INDEX idx_tblEmployee_State ON tblEmployee (State);
CREATE INDEX idx_tblEmployee_Country ON tblEmployee (Country);
CREATE INDEX idx_tblEmployee_EmpPosition ON tblEmployee (EmpPosition);

-- Suppliers. SupplierID is made by the program as the largest SupplierID plus 1.
CREATE TABLE tblSupplier (
    SupplierID   INTEGER PRIMARY KEY,        -- 0 in a referencing column = no supplier
    Name         TEXT COLLATE NOCASE,
    Tax          TEXT COLLATE NOCASE,
    Terms        TEXT COLLATE NOCASE,
    CreditLimit  REAL,
    Email        TEXT COLLATE NOCASE,
    WebSite      TEXT COLLATE NOCASE,
    Address      TEXT COLLATE NOCASE,
    Address2     TEXT COLLATE NOCASE,
    City         TEXT COLLATE NOCASE,
    State        INTEGER,                    -- tblIndicator.ItemID, list 11 (State)
    Zip          TEXT COLLATE NOCASE,
    Phone        TEXT COLLATE NOCASE,
    Fax          TEXT COLLATE NOCASE,
    Atten        TEXT COLLATE NOCASE,
    LicenseNo    TEXT COLLATE NOCASE,
    ContactName  TEXT COLLATE NOCASE,
    Notes        TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblSupplier_State ON tblSupplier (State);

-- ---------------------------------------------------------------------------------------------
-- Equipment register
-- ---------------------------------------------------------------------------------------------

-- One unit of equipment, 75 columns. EquipmentID is a time-stamp key made by the program
-- (MMddHHmmss read as a number).
CREATE TABLE tblEquipment (
    EquipmentID         INTEGER PRIMARY KEY,
    EquipmentName       TEXT COLLATE NOCASE,
    EquipmentType       INTEGER,             -- list 4 (Equipment Type)
    EquipmentMake       INTEGER,             -- list 7 (Make Type), under the unit's type item
    EquipmentModel      INTEGER,             -- list 9 (Model Type), under the unit's make item
    Capacity            TEXT COLLATE NOCASE,
    EquipmentYear       TEXT COLLATE NOCASE, -- '1975'..'2025', '0' = none chosen
    Bar_Code            TEXT COLLATE NOCASE,
    EquipmentSerialNo   TEXT COLLATE NOCASE,
    UnitNo              TEXT COLLATE NOCASE, -- required, unique among units (kept so by the screen), upper case
    InstalledDate       TEXT,                -- date
    AttachedTo          TEXT COLLATE NOCASE,
    SiteID              INTEGER,             -- tblSite.SiteID
    LocationID          INTEGER,             -- tblLocation.LocationID
    CrewID              INTEGER,             -- tblCrew.CrewID, 0 = none
    Inactive            TEXT COLLATE NOCASE, -- text flag: '1' inactive, '0' active
    LeaseOwnedLeased    INTEGER,             -- 0 none, 1 Owned, 2 Leased, 3 Loan
    LeaseCompany        INTEGER,             -- list 6 (Lease Company)
    LeaseStartDate      TEXT,                -- date
    LeaseEndDate        TEXT,                -- date
    LeasePeriod         INTEGER,             -- term unit: 0 none, 1 Hours, 2 Miles, 3 Days, 4 Weeks, 5 Months, 6 Years
    LeaseInterval       INTEGER,
    LeasePayment        REAL,
    WarrantyStartDate   TEXT,                -- date
    WarrantyEndDate     TEXT,                -- date
    WarrantyPeriod      INTEGER,             -- term unit, as LeasePeriod
    WarrantyInterval    INTEGER,
    Notes               TEXT COLLATE NOCASE,
    UserDefined1        TEXT COLLATE NOCASE,
    UserDefined2        TEXT COLLATE NOCASE,
    UserDefined3        TEXT COLLATE NOCASE,
    UserDefined4        TEXT COLLATE NOCASE,
    UserDefined5        TEXT COLLATE NOCASE,
    UserDefined6        TEXT COLLATE NOCASE,
    UserDefined7        TEXT COLLATE NOCASE,
    UserDefined8        TEXT COLLATE NOCASE,
    UserDefined9        TEXT COLLATE NOCASE,
    UserDefined10       TEXT COLLATE NOCASE,
    EngineSize          TEXT COLLATE NOCASE,
    EngineMake          INTEGER,             -- list 17 (Engine Make)
    EngineModel         INTEGER,             -- list 9 (Model Type), under the unit's engine-make item
    EngineSerialNo      TEXT COLLATE NOCASE,
    Cycle               TEXT COLLATE NOCASE, -- blank, '2' or '4'
    EngineFuelType      INTEGER,             -- list 5 (Fuel Type)
    VehicleOwnedLeased  INTEGER,             -- always 0
    BeginingHub         INTEGER,             -- beginning mileage
    StateLicensed       TEXT COLLATE NOCASE, -- ItemID of a state item (list 11), as digits
    LicenseNo           TEXT COLLATE NOCASE,
    StickerNumber       TEXT COLLATE NOCASE,
    LicenseRenewalDate  TEXT,                -- date
    PermanentLicense    INTEGER,             -- 0 none, 1 Yes, 2 No
    InspectionDate      TEXT,                -- date
    VehicleFuelType     INTEGER,             -- list 5 (Fuel Type)
    Tyre                TEXT COLLATE NOCASE,
    Rear_Tires          TEXT COLLATE NOCASE,
    Weight              TEXT COLLATE NOCASE,
    Vin                 TEXT COLLATE NOCASE,
    Body                INTEGER,             -- list 13 (Vehicle Body Type)
    Chassis             INTEGER,             -- list 14 (Vehicle Chassis Type)
    Trans               INTEGER,             -- list 16 (Vehicle Trans Type)
    VehicleEngineType   INTEGER,             -- list 15 (Vehicle Engine Type)
    VehicleEngineNo     TEXT COLLATE NOCASE,
    VehicleColor        TEXT COLLATE NOCASE,
    VehicleEngineModel  TEXT COLLATE NOCASE,
    SupplierID          INTEGER,             -- tblSupplier.SupplierID (vendor)
    SupplierPartNo      TEXT COLLATE NOCASE,
    ManufactureID       INTEGER,             -- list 8 (Manufacture Type)
    ManufacturePartNo   TEXT COLLATE NOCASE,
    Acquisitiondate     TEXT,                -- date, its year starts the depreciation schedule
    AcquisitionCost     REAL,
    AdditionalCost      REAL,
    PurchaseNotes       TEXT COLLATE NOCASE,
    Totalcost           REAL,                -- depreciation basis
    SalvageValue        REAL,
    LifeYears           INTEGER
);
CREATE INDEX idx_tblEquipment_UnitNo ON tblEquipment (UnitNo);
CREATE INDEX idx_tblEquipment_EquipmentSerialNo ON tblEquipment (EquipmentSerialNo);
CREATE INDEX idx_tblEquipment_Bar_Code ON tblEquipment (Bar_Code);
CREATE INDEX idx_tblEquipment_SiteID ON tblEquipment (SiteID);
CREATE INDEX idx_tblEquipment_LocationID ON tblEquipment (LocationID);
CREATE INDEX idx_tblEquipment_CrewID ON tblEquipment (CrewID);
CREATE INDEX idx_tblEquipment_SupplierID ON tblEquipment (SupplierID);
CREATE INDEX idx_tblEquipment_EquipmentType ON tblEquipment (EquipmentType);
CREATE INDEX idx_tblEquipment_EquipmentMake ON tblEquipment (EquipmentMake);
CREATE INDEX idx_tblEquipment_EquipmentModel ON tblEquipment (EquipmentModel);
CREATE INDEX idx_tblEquipment_EngineMake ON tblEquipment (EngineMake);
CREATE INDEX idx_tblEquipment_EngineModel ON tblEquipment (EngineModel);
CREATE INDEX idx_tblEquipment_EngineFuelType ON tblEquipment (EngineFuelType);
CREATE INDEX idx_tblEquipment_VehicleFuelType ON tblEquipment (VehicleFuelType);
CREATE INDEX idx_tblEquipment_LeaseCompany ON tblEquipment (LeaseCompany);
CREATE INDEX idx_tblEquipment_ManufactureID ON tblEquipment (ManufactureID);
CREATE INDEX idx_tblEquipment_Body ON tblEquipment (Body);
CREATE INDEX idx_tblEquipment_Chassis ON tblEquipment (Chassis);
CREATE INDEX idx_tblEquipment_Trans ON tblEquipment (Trans);
CREATE INDEX idx_tblEquipment_VehicleEngineType ON tblEquipment (VehicleEngineType);

-- Meter readings. No key: a reading is told apart by all four columns, the newest reading of a
-- unit and meter is the first row of "ORDER BY ChangeDate DESC, CountValue DESC".
CREATE TABLE tblEquipmentCount (
    EquipmentID  INTEGER,
    ChangeDate   TEXT,                       -- date, no time of day
    CountType    TEXT COLLATE NOCASE,        -- 'Counts', 'Hours', 'Kilometers' or 'Miles'
    CountValue   INTEGER
);
CREATE INDEX idx_tblEquipmentCount_EquipmentID_CountType_ChangeDate
    ON tblEquipmentCount (EquipmentID, CountType, ChangeDate);

-- Parts normally needed by a unit, one row per unit and part (kept so by the screen).
CREATE TABLE tblEquipmentPart (
    EquipmentID       INTEGER,
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    Price             REAL,
    SupplierID        INTEGER
);
CREATE INDEX idx_tblEquipmentPart_EquipmentID_PartID ON tblEquipmentPart (EquipmentID, PartID);
CREATE INDEX idx_tblEquipmentPart_PartID ON tblEquipmentPart (PartID);

-- Pictures of a unit, one row per unit and picture name (kept so by the picture dialog).
CREATE TABLE tblEquipmentImage (
    EquipmentID  INTEGER,
    ImageName    TEXT COLLATE NOCASE,
    ImageData    BLOB
);
CREATE INDEX idx_tblEquipmentImage_EquipmentID_ImageName ON tblEquipmentImage (EquipmentID, ImageName);

-- Names of a unit's document files (the files live in Doc/<EquipmentID>/).
CREATE TABLE tblEquipmentDocument (
    EquipmentId   INTEGER,
    DocumentName  TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblEquipmentDocument_EquipmentId_DocumentName
    ON tblEquipmentDocument (EquipmentId, DocumentName);

-- Straight-line depreciation schedule of a unit, one row per year, rebuilt whole.
CREATE TABLE tblEquipmentDepreciation (
    EquipmentID              INTEGER,
    EndofYear                INTEGER,
    AnnualDepreciation       REAL,
    AccumualtedDepreciation  REAL,
    BookValue                REAL
);
CREATE INDEX idx_tblEquipmentDepreciation_EquipmentID_EndofYear
    ON tblEquipmentDepreciation (EquipmentID, EndofYear);

-- Log of a unit's crew assignments, append-only. No insert writes CrewDate: the default stamps
-- the local date and time of the insert.
CREATE TABLE tblEquipmentCrewHistory (
    EquipmentID      INTEGER,
    CrewNumber       TEXT COLLATE NOCASE,    -- the new crew's number as shown, empty = no crew
    CrewDescription  TEXT COLLATE NOCASE,
    CrewDate         TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX idx_tblEquipmentCrewHistory_EquipmentID ON tblEquipmentCrewHistory (EquipmentID);

-- Bar-code scans reported by the handheld, append-only.
CREATE TABLE tblEquipmentScan (
    EquipmentID  INTEGER,
    ScanTime     TEXT,                       -- date-time
    ScanStatus   TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblEquipmentScan_EquipmentID_ScanTime ON tblEquipmentScan (EquipmentID, ScanTime);

-- ---------------------------------------------------------------------------------------------
-- Parts inventory
-- ---------------------------------------------------------------------------------------------

-- Parts and stock. PartID is the typed part number (upper case).
CREATE TABLE tblPart (
    PartID          TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    Description     TEXT COLLATE NOCASE,
    PartCategoryID  INTEGER,                 -- list 10 (Part Category), 0 = none
    Quantity        REAL,                    -- on hand
    Price           REAL,
    SupplierID      INTEGER,                 -- usual supplier, 0 = none
    QtyMax          REAL,
    QtyMin          REAL,                    -- reorder level
    Inactive        INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no
    Notes           TEXT COLLATE NOCASE,
    Bin             TEXT COLLATE NOCASE,
    Bar_Code        TEXT COLLATE NOCASE,
    TrackInventory  INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0   -- yes/no, 1 = stock NOT tracked
);
CREATE INDEX idx_tblPart_PartCategoryID ON tblPart (PartCategoryID);
CREATE INDEX idx_tblPart_SupplierID ON tblPart (SupplierID);
CREATE INDEX idx_tblPart_Bar_Code ON tblPart (Bar_Code);

-- ---------------------------------------------------------------------------------------------
-- Maintenance services
-- ---------------------------------------------------------------------------------------------

-- Library of maintenance services, 42 columns. ServiceID is a time-stamp key made by the program,
-- JobNo is the job number users know, unique, made as the largest plus one.
CREATE TABLE tblServices (
    ServiceID      INTEGER PRIMARY KEY,
    Name           TEXT COLLATE NOCASE,
    CrewID         INTEGER,                  -- 0 = none
    CostCenterID   INTEGER,                  -- 0 = none
    Period         TEXT COLLATE NOCASE,      -- D W M Y (calendar), C H K I (meter)
    EInterval      INTEGER,                  -- 1 .. 99999
    RenewalOn      TEXT COLLATE NOCASE,      -- W, S or D
    Mon            TEXT COLLATE NOCASE,      -- text flags: weekdays allowed
    Tue            TEXT COLLATE NOCASE,
    Wed            TEXT COLLATE NOCASE,
    Thu            TEXT COLLATE NOCASE,
    Fri            TEXT COLLATE NOCASE,
    Sat            TEXT COLLATE NOCASE,
    Sun            TEXT COLLATE NOCASE,
    FirstW         TEXT COLLATE NOCASE,      -- text flags: weeks of the month allowed
    SecondW        TEXT COLLATE NOCASE,
    ThirdW         TEXT COLLATE NOCASE,
    ForthW         TEXT COLLATE NOCASE,
    LastW          TEXT COLLATE NOCASE,
    DOM            TEXT COLLATE NOCASE,      -- text flag: day-of-month rule on
    DOM1           INTEGER,                  -- days of the month 1..31, 0 = empty slot
    DOM2           INTEGER,
    DOM3           INTEGER,
    DOM4           INTEGER,
    DOM5           INTEGER,
    Jan            TEXT COLLATE NOCASE,      -- text flags: months allowed
    Feb            TEXT COLLATE NOCASE,
    Mar            TEXT COLLATE NOCASE,
    Apr            TEXT COLLATE NOCASE,
    May            TEXT COLLATE NOCASE,
    Jun            TEXT COLLATE NOCASE,
    Jul            TEXT COLLATE NOCASE,
    Aug            TEXT COLLATE NOCASE,
    Sep            TEXT COLLATE NOCASE,
    Oct            TEXT COLLATE NOCASE,
    Nov            TEXT COLLATE NOCASE,
    Dece           TEXT COLLATE NOCASE,
    SeparateWo     TEXT COLLATE NOCASE,      -- text flag: '1' = a work order of its own
    LaborEstimate  REAL,                     -- budgeted labour hours
    CostEstimate   REAL,                     -- budgeted labour cost
    Note           TEXT COLLATE NOCASE,
    JobNo          INTEGER
);
CREATE UNIQUE INDEX idx_tblServices_JobNo ON tblServices (JobNo);
CREATE INDEX idx_tblServices_CrewID ON tblServices (CrewID);
CREATE INDEX idx_tblServices_CostCenterID ON tblServices (CostCenterID);

-- Parts needed by a library service, one row per service and part (kept so by the screen).
CREATE TABLE tblServicesPart (
    ServiceID         INTEGER,
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    Price             REAL,
    SupplierID        INTEGER
);
CREATE INDEX idx_tblServicesPart_ServiceID_PartID ON tblServicesPart (ServiceID, PartID);
CREATE INDEX idx_tblServicesPart_PartID ON tblServicesPart (PartID);

-- A service attached to one unit: a copy of a library service's rule with its schedule state,
-- 49 columns.
CREATE TABLE tblServiceUsed (
    ServiceUsedID       INTEGER PRIMARY KEY AUTOINCREMENT,
    EquipmentID         INTEGER,
    ServiceID           INTEGER,             -- the library service it was copied from
    Name                TEXT COLLATE NOCASE,
    CrewID              INTEGER,
    CostCenterID        INTEGER,
    Period              TEXT COLLATE NOCASE,
    EInterval           INTEGER,
    RenewalOn           TEXT COLLATE NOCASE,
    Mon                 TEXT COLLATE NOCASE,
    Tue                 TEXT COLLATE NOCASE,
    Wed                 TEXT COLLATE NOCASE,
    Thu                 TEXT COLLATE NOCASE,
    Fri                 TEXT COLLATE NOCASE,
    Sat                 TEXT COLLATE NOCASE,
    Sun                 TEXT COLLATE NOCASE,
    FirstW              TEXT COLLATE NOCASE,
    SecondW             TEXT COLLATE NOCASE,
    ThirdW              TEXT COLLATE NOCASE,
    ForthW              TEXT COLLATE NOCASE,
    LastW               TEXT COLLATE NOCASE,
    DOM                 TEXT COLLATE NOCASE,
    DOM1                INTEGER,
    DOM2                INTEGER,
    DOM3                INTEGER,
    DOM4                INTEGER,
    DOM5                INTEGER,
    Jan                 TEXT COLLATE NOCASE,
    Feb                 TEXT COLLATE NOCASE,
    Mar                 TEXT COLLATE NOCASE,
    Apr                 TEXT COLLATE NOCASE,
    May                 TEXT COLLATE NOCASE,
    Jun                 TEXT COLLATE NOCASE,
    Jul                 TEXT COLLATE NOCASE,
    Aug                 TEXT COLLATE NOCASE,
    Sep                 TEXT COLLATE NOCASE,
    Oct                 TEXT COLLATE NOCASE,
    Nov                 TEXT COLLATE NOCASE,
    Dece                TEXT COLLATE NOCASE,
    SeparateWo          TEXT COLLATE NOCASE,
    LaborEstimate       REAL,
    CostEstimate        REAL,
    Note                TEXT COLLATE NOCASE,
    JobNo               INTEGER,
    Inactive            INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no: 1 = switched off
    NextScheduledDate   TEXT,                -- date, NULL = none
    NextScheduledCount  INTEGER,             -- NULL reads as 0
    LastDateScheduled   TEXT,                -- date, NULL reads as today
    LastDatePerformed   TEXT                 -- date, NULL reads as today
);
CREATE INDEX idx_tblServiceUsed_EquipmentID ON tblServiceUsed (EquipmentID);
CREATE INDEX idx_tblServiceUsed_ServiceID ON tblServiceUsed (ServiceID);
CREATE INDEX idx_tblServiceUsed_CrewID ON tblServiceUsed (CrewID);

-- Parts needed by an attached service, one row per attached service and part.
CREATE TABLE tblServiceUsedPart (
    ServiceUsedID     INTEGER,
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    Price             REAL,
    SupplierID        INTEGER
);
CREATE INDEX idx_tblServiceUsedPart_ServiceUsedID_PartID ON tblServiceUsedPart (ServiceUsedID, PartID);
CREATE INDEX idx_tblServiceUsedPart_PartID ON tblServiceUsedPart (PartID);

-- ---------------------------------------------------------------------------------------------
-- Work orders and posted history
-- ---------------------------------------------------------------------------------------------

-- Work-order headers. WoDate defaults to the local date of the insert.
CREATE TABLE tblWorkorder (
    WorkorderNo    INTEGER PRIMARY KEY AUTOINCREMENT,
    EquipmentID    INTEGER,
    WoDate         TEXT DEFAULT (date('now', 'localtime')),
    Printed        INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,    -- yes/no
    Complete       INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,    -- yes/no
    CompletedDate  TEXT                                               -- date, NULL while not complete
);
CREATE INDEX idx_tblWorkorder_EquipmentID ON tblWorkorder (EquipmentID);

-- Service lines of open work orders, 24 columns. NServiceUsedID numbers are never given out twice:
-- the posted history identifies a line by it.
CREATE TABLE tblWoServiceUsed (
    NServiceUsedID     INTEGER PRIMARY KEY AUTOINCREMENT,
    WorkOrderNo        INTEGER,
    ServiceUsedID      INTEGER,              -- attached service the line was made from, 0 = none
    ServiceID          INTEGER,
    EquipmentID        INTEGER,
    LastDateScheduled  TEXT,                 -- date
    LastDatePerformed  TEXT,                 -- date
    NextScheduledDate  TEXT,                 -- date the line is due, NULL for meter lines without a date
    Name               TEXT COLLATE NOCASE,
    CrewID             INTEGER,
    CostCenterID       INTEGER,
    SeparateWo         TEXT COLLATE NOCASE,  -- text flag
    LaborEstimate      REAL,
    CostEstimate       REAL,
    Note               TEXT COLLATE NOCASE,
    Period             TEXT COLLATE NOCASE,
    JobNo              INTEGER,
    Completed          INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no
    Skip               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no
    StartTime          TEXT COLLATE NOCASE,  -- 'HH:mm'
    EndTime            TEXT COLLATE NOCASE,  -- 'HH:mm'
    Workhrs            TEXT COLLATE NOCASE,  -- 'HH:mm', may be empty
    CountValue         INTEGER,              -- NULL until a count is recorded
    SupplierID         INTEGER               -- 0 = none
);
CREATE INDEX idx_tblWoServiceUsed_WorkOrderNo ON tblWoServiceUsed (WorkOrderNo);
CREATE INDEX idx_tblWoServiceUsed_EquipmentID ON tblWoServiceUsed (EquipmentID);
CREATE INDEX idx_tblWoServiceUsed_ServiceUsedID ON tblWoServiceUsed (ServiceUsedID);

-- Part lines of open work-order lines, ServiceUsedID holds the line's NServiceUsedID.
CREATE TABLE tblWoPartUsed (
    ServiceUsedID     INTEGER,
    PartID            TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL,
    Price             REAL,
    Used              INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,   -- yes/no
    SupplierID        INTEGER
);
CREATE INDEX idx_tblWoPartUsed_ServiceUsedID_PartID ON tblWoPartUsed (ServiceUsedID, PartID);
CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (PartID);

-- Posted service lines, 26 columns, append-only. ServiceUsedID holds the posted line's
-- NServiceUsedID, CostCenterID holds the cost centre's description (a name, not an id).
CREATE TABLE tblWOServiceUsedHistory (
    WorkorderNo        INTEGER,
    ServiceUsedID      INTEGER,
    EquipmentID        INTEGER,
    ServiceID          INTEGER,
    ServiceName        TEXT COLLATE NOCASE,
    CrewID             INTEGER,
    CrewNumber         INTEGER,              -- the crew's number at posting
    LastDateScheduled  TEXT,                 -- date
    LastDatePerformed  TEXT,                 -- date
    NextScheduleddate  TEXT,                 -- date the line was due
    CostCenterID       TEXT COLLATE NOCASE,  -- cost centre description
    SeparateWo         TEXT COLLATE NOCASE,  -- text flag
    LaborEstimate      REAL,
    CostEstimate       REAL,
    Note               TEXT COLLATE NOCASE,
    Period             TEXT COLLATE NOCASE,
    jobNo              INTEGER,
    CountValue         INTEGER,
    Skip               INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,  -- yes/no: 1 skipped, 0 completed
    StartTime          TEXT COLLATE NOCASE,  -- 'HH:mm'
    EndTime            TEXT COLLATE NOCASE,  -- 'HH:mm'
    Workhrs            TEXT COLLATE NOCASE,  -- 'HH:mm'
    SupplierID         INTEGER,
    SupplierName       TEXT COLLATE NOCASE,
    StartDate          TEXT,                 -- date: the work order's WoDate
    CompleteDate       TEXT                  -- date: the work order's CompletedDate
);
CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID ON tblWOServiceUsedHistory (ServiceUsedID);
CREATE INDEX idx_tblWOServiceUsedHistory_EquipmentID ON tblWOServiceUsedHistory (EquipmentID);

-- Posted part lines, append-only. ServiceusedID joins tblWOServiceUsedHistory.ServiceUsedID,
-- PartCategoryID holds the category's item name and SupplierID the supplier's name.
CREATE TABLE tblWoPartHistory (
    ServiceusedID     INTEGER,
    PartID            TEXT COLLATE NOCASE,
    Description       TEXT COLLATE NOCASE,
    PartCategoryID    TEXT COLLATE NOCASE,
    Price             REAL,
    SupplierID        TEXT COLLATE NOCASE,
    QuantityRequired  REAL,
    QuantityUsed      REAL                   -- NULL when not recorded
);
CREATE INDEX idx_tblWoPartHistory_ServiceusedID ON tblWoPartHistory (ServiceusedID);

-- ---------------------------------------------------------------------------------------------
-- System tables held in the main file
-- ---------------------------------------------------------------------------------------------

-- Users and their 28 rights. UserName is unique without regard to letter case. A right column
-- holds '1' (granted), '0' (refused) or NULL (never saved: refused).
CREATE TABLE tblUser (
    UserName           TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    Password           TEXT COLLATE NOCASE,
    EmployeeID         TEXT COLLATE NOCASE,  -- tblEmployee.EmployeeID, two blanks = none
    EqAdd              TEXT COLLATE NOCASE,
    EqMod              TEXT COLLATE NOCASE,
    EqDel              TEXT COLLATE NOCASE,
    SerAdd             TEXT COLLATE NOCASE,
    SerMod             TEXT COLLATE NOCASE,
    SerDel             TEXT COLLATE NOCASE,
    PaAdd              TEXT COLLATE NOCASE,
    PaMod              TEXT COLLATE NOCASE,
    PaDel              TEXT COLLATE NOCASE,
    EqList             TEXT COLLATE NOCASE,
    EqDetail           TEXT COLLATE NOCASE,
    EqCountSheet       TEXT COLLATE NOCASE,
    ExpOnEq            TEXT COLLATE NOCASE,
    EqUtilization      TEXT COLLATE NOCASE,
    EqCrewHistory      TEXT COLLATE NOCASE,
    EqScanHistory      TEXT COLLATE NOCASE,
    InspDatReading     TEXT COLLATE NOCASE,
    LicRenDateReading  TEXT COLLATE NOCASE,
    WOHistory          TEXT COLLATE NOCASE,
    SerList            TEXT COLLATE NOCASE,
    SerEqName          TEXT COLLATE NOCASE,
    SerHistory         TEXT COLLATE NOCASE,
    SerHistoryTime     TEXT COLLATE NOCASE,
    InvReport          TEXT COLLATE NOCASE,
    InvReorderReport   TEXT COLLATE NOCASE,
    InvOrUpSer         TEXT COLLATE NOCASE,
    InvPartUsage       TEXT COLLATE NOCASE,
    InvPartHistory     TEXT COLLATE NOCASE
);

-- Searchable fields of the quick-find screens, per table. FieldDesc names a column of the
-- screen's list query, FieldType decides the comparison (INT, DECIMAL, DATETIME: equality,
-- anything else: prefix match).
CREATE TABLE tblTableFields (
    RowID      INTEGER PRIMARY KEY,
    TableName  TEXT COLLATE NOCASE,
    FieldName  TEXT COLLATE NOCASE,
    FieldDesc  TEXT COLLATE NOCASE,
    FieldType  TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX idx_tblTableFields_TableName_FieldName ON tblTableFields (TableName, FieldName);

-- ---------------------------------------------------------------------------------------------
-- Scratch and superseded tables (kept for stored files that still hold them)
-- ---------------------------------------------------------------------------------------------

-- Scratch part list of an old part-picker procedure.
CREATE TABLE tblTempServicePart (
    PartID    TEXT COLLATE NOCASE,
    Quantity  REAL,
    Price     REAL
);

-- Part categories from before they moved into lookup list 10 (Part Category).
CREATE TABLE tblPartCategory (
    PartCategoryID  INTEGER PRIMARY KEY,
    Description     TEXT COLLATE NOCASE
);

-- Parts of a service from before tblServicesPart.
CREATE TABLE tblpartused (
    serviceid  INTEGER,
    partId     TEXT COLLATE NOCASE
);
