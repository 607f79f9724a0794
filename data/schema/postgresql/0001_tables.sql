-- PostgreSQL, step 0001: every table of the program in the one server database (the tables that
-- SQLite keeps in Harvenlode.db and in Harvenlode-indicator.db), with their indexes.
--
-- The same tables, columns, keys and indexes as the SQLite steps (a test compares the two
-- catalogues), spelled for PostgreSQL:
--   * text columns are citext: text compares without regard to letter case,
--   * whole numbers, keys and references to keys are bigint, numbers with decimals double precision,
--   * dates stay text holding 'YYYY-MM-DD' (date-times 'YYYY-MM-DD HH:MM:SS'), NULL = no date,
--   * keys that the database assigns are identity columns (numbers never reused),
--   * a yes/no column that is given NULL stores 0, as on SQLite (trigger hl_null_as_zero),
--   * tblSchemaInfo holds the program's application id and the number of the last step applied.

CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE tblSchemaInfo (
    ApplicationId  bigint NOT NULL,
    SchemaVersion  bigint NOT NULL
);
INSERT INTO tblSchemaInfo (ApplicationId, SchemaVersion) VALUES (1212960049, 0);

-- Stores 0 in place of NULL in the yes/no columns named as the trigger's arguments.
CREATE FUNCTION hl_null_as_zero() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    col text;
    patch jsonb := '{}';
BEGIN
    FOREACH col IN ARRAY TG_ARGV LOOP
        IF to_jsonb(NEW) -> col = 'null'::jsonb THEN
            patch := patch || jsonb_build_object(col, 0);
        END IF;
    END LOOP;
    IF patch <> '{}' THEN
        NEW := jsonb_populate_record(NEW, patch);
    END IF;
    RETURN NEW;
END
$$;

-- A key given explicitly (a copied row, a change-script row) moves the identity past it, as
-- SQLite's AUTOINCREMENT does, so the next key the database gives is never taken.
CREATE FUNCTION hl_keep_identity_ahead() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    seq text := pg_get_serial_sequence(TG_TABLE_NAME, TG_ARGV[0]);
    given bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;
BEGIN
    IF given > coalesce((SELECT last_value FROM pg_sequences
                         WHERE schemaname || '.' || sequencename = seq), 0) THEN
        PERFORM setval(seq, given);
    END IF;
    RETURN NULL;
END
$$;

-- =============================================================================================
-- The tables SQLite keeps in Harvenlode.db
-- =============================================================================================

CREATE TABLE tblEmployee (
    EmployeeID     citext NOT NULL PRIMARY KEY,
    FirstName      citext,
    Lastname       citext,
    InitialName    citext,
    BirthDate      text,                    -- date
    Gender         citext,     -- '1' male, '2' female, '0' not given
    Address        citext,
    City           citext,
    State          bigint,                 -- tblIndicator.ItemID, list 11 (State)
    Country        bigint,                 -- tblIndicator.ItemID, list 1 (Country)
    Zip            citext,
    Phone          citext,
    CellPhone      citext,
    Email          citext,
    Pager          citext,
    SS             citext,     -- social-security number
    LicenseNo      citext,     -- driving-licence number
    Site           bigint,                 -- tblSite.SiteID
    Skills         citext,
    Crew           bigint,                 -- tblCrew.CrewID, 0 = no crew
    EmpPosition    bigint,                 -- tblIndicator.ItemID, list 3 (Employee Position)
    LaborCost      double precision,                    -- per hour
    LaborRate      double precision,                    -- per hour
    Inactive       citext,     -- text flag: '1' inactive
    IncludeWoList  citext      -- text flag: '1' counts in work-order crews and crew labour rates
);
CREATE INDEX idx_tblEmployee_Crew ON tblEmployee (Crew);
CREATE INDEX idx_tblEmployee_Site ON tblEmployee (Site);
CREATE INDEX idx_tblEmployee_State ON tblEmployee (State);
CREATE INDEX idx_tblEmployee_Country ON tblEmployee (Country);
CREATE INDEX idx_tblEmployee_EmpPosition ON tblEmployee (EmpPosition);

-- Suppliers. SupplierID is made by the program as the largest SupplierID plus 1.
CREATE TABLE tblSupplier (
    SupplierID   bigint PRIMARY KEY,        -- 0 in a referencing column = no supplier
    Name         citext,
    Tax          citext,
    Terms        citext,
    CreditLimit  double precision,
    Email        citext,
    WebSite      citext,
    Address      citext,
    Address2     citext,
    City         citext,
    State        bigint,                    -- tblIndicator.ItemID, list 11 (State)
    Zip          citext,
    Phone        citext,
    Fax          citext,
    Atten        citext,
    LicenseNo    citext,
    ContactName  citext,
    Notes        citext
);
CREATE INDEX idx_tblSupplier_State ON tblSupplier (State);

-- ---------------------------------------------------------------------------------------------
-- Equipment register
-- ---------------------------------------------------------------------------------------------

-- One unit of equipment, 75 columns. EquipmentID is a time-stamp key made by the program
-- (MMddHHmmss read as a number).
CREATE TABLE tblEquipment (
    EquipmentID         bigint PRIMARY KEY,
    EquipmentName       citext,
    EquipmentType       bigint,             -- list 4 (Equipment Type)
    EquipmentMake       bigint,             -- list 7 (Make Type), under the unit's type item
    EquipmentModel      bigint,             -- list 9 (Model Type), under the unit's make item
    Capacity            citext,
    EquipmentYear       citext, -- '1975'..'2025', '0' = none chosen
    Bar_Code            citext,
    EquipmentSerialNo   citext,
    UnitNo              citext, -- required, unique among units (kept so by the screen), upper case
    InstalledDate       text,                -- date
    AttachedTo          citext,
    SiteID              bigint,             -- tblSite.SiteID
    LocationID          bigint,             -- tblLocation.LocationID
    CrewID              bigint,             -- tblCrew.CrewID, 0 = none
    Inactive            citext, -- text flag: '1' inactive, '0' active
    LeaseOwnedLeased    bigint,             -- 0 none, 1 Owned, 2 Leased, 3 Loan
    LeaseCompany        bigint,             -- list 6 (Lease Company)
    LeaseStartDate      text,                -- date
    LeaseEndDate        text,                -- date
    LeasePeriod         bigint,             -- term unit: 0 none, 1 Hours, 2 Miles, 3 Days, 4 Weeks, 5 Months, 6 Years
    LeaseInterval       bigint,
    LeasePayment        double precision,
    WarrantyStartDate   text,                -- date
    WarrantyEndDate     text,                -- date
    WarrantyPeriod      bigint,             -- term unit, as LeasePeriod
    WarrantyInterval    bigint,
    Notes               citext,
    UserDefined1        citext,
    UserDefined2        citext,
    UserDefined3        citext,
    UserDefined4        citext,
    UserDefined5        citext,
    UserDefined6        citext,
    UserDefined7        citext,
    UserDefined8        citext,
    UserDefined9        citext,
    UserDefined10       citext,
    EngineSize          citext,
    EngineMake          bigint,             -- list 17 (Engine Make)
    EngineModel         bigint,             -- list 9 (Model Type), under the unit's engine-make item
    EngineSerialNo      citext,
    Cycle               citext, -- blank, '2' or '4'
    EngineFuelType      bigint,             -- list 5 (Fuel Type)
    VehicleOwnedLeased  bigint,             -- always 0
    BeginingHub         bigint,             -- beginning mileage
    StateLicensed       citext, -- ItemID of a state item (list 11), as digits
    LicenseNo           citext,
    StickerNumber       citext,
    LicenseRenewalDate  text,                -- date
    PermanentLicense    bigint,             -- 0 none, 1 Yes, 2 No
    InspectionDate      text,                -- date
    VehicleFuelType     bigint,             -- list 5 (Fuel Type)
    Tyre                citext,
    Rear_Tires          citext,
    Weight              citext,
    Vin                 citext,
    Body                bigint,             -- list 13 (Vehicle Body Type)
    Chassis             bigint,             -- list 14 (Vehicle Chassis Type)
    Trans               bigint,             -- list 16 (Vehicle Trans Type)
    VehicleEngineType   bigint,             -- list 15 (Vehicle Engine Type)
    VehicleEngineNo     citext,
    VehicleColor        citext,
    VehicleEngineModel  citext,
    SupplierID          bigint,             -- tblSupplier.SupplierID (vendor)
    SupplierPartNo      citext,
    ManufactureID       bigint,             -- list 8 (Manufacture Type)
    ManufacturePartNo   citext,
    Acquisitiondate     text,                -- date, its year starts the depreciation schedule
    AcquisitionCost     double precision,
    AdditionalCost      double precision,
    PurchaseNotes       citext,
    Totalcost           double precision,                -- depreciation basis
    SalvageValue        double precision,
    LifeYears           bigint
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
    EquipmentID  bigint,
    ChangeDate   text,                       -- date, no time of day
    CountType    citext,        -- 'Counts', 'Hours', 'Kilometers' or 'Miles'
    CountValue   bigint
);
CREATE INDEX idx_tblEquipmentCount_EquipmentID_CountType_ChangeDate
    ON tblEquipmentCount (EquipmentID, CountType, ChangeDate);

-- Parts normally needed by a unit, one row per unit and part (kept so by the screen).
CREATE TABLE tblEquipmentPart (
    EquipmentID       bigint,
    PartID            citext,
    QuantityRequired  double precision,
    Price             double precision,
    SupplierID        bigint
);
CREATE INDEX idx_tblEquipmentPart_EquipmentID_PartID ON tblEquipmentPart (EquipmentID, PartID);
CREATE INDEX idx_tblEquipmentPart_PartID ON tblEquipmentPart (PartID);

-- Pictures of a unit, one row per unit and picture name (kept so by the picture dialog).
CREATE TABLE tblEquipmentImage (
    EquipmentID  bigint,
    ImageName    citext,
    ImageData    bytea
);
CREATE INDEX idx_tblEquipmentImage_EquipmentID_ImageName ON tblEquipmentImage (EquipmentID, ImageName);

-- Names of a unit's document files (the files live in Doc/<EquipmentID>/).
CREATE TABLE tblEquipmentDocument (
    EquipmentId   bigint,
    DocumentName  citext
);
CREATE INDEX idx_tblEquipmentDocument_EquipmentId_DocumentName
    ON tblEquipmentDocument (EquipmentId, DocumentName);

-- Straight-line depreciation schedule of a unit, one row per year, rebuilt whole.
CREATE TABLE tblEquipmentDepreciation (
    EquipmentID              bigint,
    EndofYear                bigint,
    AnnualDepreciation       double precision,
    AccumualtedDepreciation  double precision,
    BookValue                double precision
);
CREATE INDEX idx_tblEquipmentDepreciation_EquipmentID_EndofYear
    ON tblEquipmentDepreciation (EquipmentID, EndofYear);

-- Log of a unit's crew assignments, append-only. No insert writes CrewDate: the default stamps
-- the local date and time of the insert.
CREATE TABLE tblEquipmentCrewHistory (
    EquipmentID      bigint,
    CrewNumber       citext,    -- the new crew's number as shown, empty = no crew
    CrewDescription  citext,
    CrewDate         text DEFAULT to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')
);
CREATE INDEX idx_tblEquipmentCrewHistory_EquipmentID ON tblEquipmentCrewHistory (EquipmentID);

-- Bar-code scans reported by the handheld, append-only.
CREATE TABLE tblEquipmentScan (
    EquipmentID  bigint,
    ScanTime     text,                       -- date-time
    ScanStatus   citext
);
CREATE INDEX idx_tblEquipmentScan_EquipmentID_ScanTime ON tblEquipmentScan (EquipmentID, ScanTime);

-- ---------------------------------------------------------------------------------------------
-- Parts inventory
-- ---------------------------------------------------------------------------------------------

-- Parts and stock. PartID is the typed part number (upper case).
CREATE TABLE tblPart (
    PartID          citext NOT NULL PRIMARY KEY,
    Description     citext,
    PartCategoryID  bigint,                 -- list 10 (Part Category), 0 = none
    Quantity        double precision,                    -- on hand
    Price           double precision,
    SupplierID      bigint,                 -- usual supplier, 0 = none
    QtyMax          double precision,
    QtyMin          double precision,                    -- reorder level
    Inactive        bigint NOT NULL DEFAULT 0,  -- yes/no
    Notes           citext,
    Bin             citext,
    Bar_Code        citext,
    TrackInventory  bigint NOT NULL DEFAULT 0   -- yes/no, 1 = stock NOT tracked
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
    ServiceID      bigint PRIMARY KEY,
    Name           citext,
    CrewID         bigint,                  -- 0 = none
    CostCenterID   bigint,                  -- 0 = none
    Period         citext,      -- D W M Y (calendar), C H K I (meter)
    EInterval      bigint,                  -- 1 .. 99999
    RenewalOn      citext,      -- W, S or D
    Mon            citext,      -- text flags: weekdays allowed
    Tue            citext,
    Wed            citext,
    Thu            citext,
    Fri            citext,
    Sat            citext,
    Sun            citext,
    FirstW         citext,      -- text flags: weeks of the month allowed
    SecondW        citext,
    ThirdW         citext,
    ForthW         citext,
    LastW          citext,
    DOM            citext,      -- text flag: day-of-month rule on
    DOM1           bigint,                  -- days of the month 1..31, 0 = empty slot
    DOM2           bigint,
    DOM3           bigint,
    DOM4           bigint,
    DOM5           bigint,
    Jan            citext,      -- text flags: months allowed
    Feb            citext,
    Mar            citext,
    Apr            citext,
    May            citext,
    Jun            citext,
    Jul            citext,
    Aug            citext,
    Sep            citext,
    Oct            citext,
    Nov            citext,
    Dece           citext,
    SeparateWo     citext,      -- text flag: '1' = a work order of its own
    LaborEstimate  double precision,                     -- budgeted labour hours
    CostEstimate   double precision,                     -- budgeted labour cost
    Note           citext,
    JobNo          bigint
);
CREATE UNIQUE INDEX idx_tblServices_JobNo ON tblServices (JobNo);
CREATE INDEX idx_tblServices_CrewID ON tblServices (CrewID);
CREATE INDEX idx_tblServices_CostCenterID ON tblServices (CostCenterID);

-- Parts needed by a library service, one row per service and part (kept so by the screen).
CREATE TABLE tblServicesPart (
    ServiceID         bigint,
    PartID            citext,
    QuantityRequired  double precision,
    Price             double precision,
    SupplierID        bigint
);
CREATE INDEX idx_tblServicesPart_ServiceID_PartID ON tblServicesPart (ServiceID, PartID);
CREATE INDEX idx_tblServicesPart_PartID ON tblServicesPart (PartID);

-- A service attached to one unit: a copy of a library service's rule with its schedule state,
-- 49 columns.
CREATE TABLE tblServiceUsed (
    ServiceUsedID       bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    EquipmentID         bigint,
    ServiceID           bigint,             -- the library service it was copied from
    Name                citext,
    CrewID              bigint,
    CostCenterID        bigint,
    Period              citext,
    EInterval           bigint,
    RenewalOn           citext,
    Mon                 citext,
    Tue                 citext,
    Wed                 citext,
    Thu                 citext,
    Fri                 citext,
    Sat                 citext,
    Sun                 citext,
    FirstW              citext,
    SecondW             citext,
    ThirdW              citext,
    ForthW              citext,
    LastW               citext,
    DOM                 citext,
    DOM1                bigint,
    DOM2                bigint,
    DOM3                bigint,
    DOM4                bigint,
    DOM5                bigint,
    Jan                 citext,
    Feb                 citext,
    Mar                 citext,
    Apr                 citext,
    May                 citext,
    Jun                 citext,
    Jul                 citext,
    Aug                 citext,
    Sep                 citext,
    Oct                 citext,
    Nov                 citext,
    Dece                citext,
    SeparateWo          citext,
    LaborEstimate       double precision,
    CostEstimate        double precision,
    Note                citext,
    JobNo               bigint,
    Inactive            bigint NOT NULL DEFAULT 0,  -- yes/no: 1 = switched off
    NextScheduledDate   text,                -- date, NULL = none
    NextScheduledCount  bigint,             -- NULL reads as 0
    LastDateScheduled   text,                -- date, NULL reads as today
    LastDatePerformed   text                 -- date, NULL reads as today
);
CREATE INDEX idx_tblServiceUsed_EquipmentID ON tblServiceUsed (EquipmentID);
CREATE INDEX idx_tblServiceUsed_ServiceID ON tblServiceUsed (ServiceID);
CREATE INDEX idx_tblServiceUsed_CrewID ON tblServiceUsed (CrewID);

-- Parts needed by an attached service, one row per attached service and part.
CREATE TABLE tblServiceUsedPart (
    ServiceUsedID     bigint,
    PartID            citext,
    QuantityRequired  double precision,
    Price             double precision,
    SupplierID        bigint
);
CREATE INDEX idx_tblServiceUsedPart_ServiceUsedID_PartID ON tblServiceUsedPart (ServiceUsedID, PartID);
CREATE INDEX idx_tblServiceUsedPart_PartID ON tblServiceUsedPart (PartID);

-- ---------------------------------------------------------------------------------------------
-- Work orders and posted history
-- ---------------------------------------------------------------------------------------------

-- Work-order headers. WoDate defaults to the local date of the insert.
CREATE TABLE tblWorkorder (
    WorkorderNo    bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    EquipmentID    bigint,
    WoDate         text DEFAULT to_char(current_date, 'YYYY-MM-DD'),
    Printed        bigint NOT NULL DEFAULT 0,    -- yes/no
    Complete       bigint NOT NULL DEFAULT 0,    -- yes/no
    CompletedDate  text                                               -- date, NULL while not complete
);
CREATE INDEX idx_tblWorkorder_EquipmentID ON tblWorkorder (EquipmentID);

-- Service lines of open work orders, 24 columns. NServiceUsedID numbers are never given out twice:
-- the posted history identifies a line by it.
CREATE TABLE tblWoServiceUsed (
    NServiceUsedID     bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    WorkOrderNo        bigint,
    ServiceUsedID      bigint,              -- attached service the line was made from, 0 = none
    ServiceID          bigint,
    EquipmentID        bigint,
    LastDateScheduled  text,                 -- date
    LastDatePerformed  text,                 -- date
    NextScheduledDate  text,                 -- date the line is due, NULL for meter lines without a date
    Name               citext,
    CrewID             bigint,
    CostCenterID       bigint,
    SeparateWo         citext,  -- text flag
    LaborEstimate      double precision,
    CostEstimate       double precision,
    Note               citext,
    Period             citext,
    JobNo              bigint,
    Completed          bigint NOT NULL DEFAULT 0,  -- yes/no
    Skip               bigint NOT NULL DEFAULT 0,  -- yes/no
    StartTime          citext,  -- 'HH:mm'
    EndTime            citext,  -- 'HH:mm'
    Workhrs            citext,  -- 'HH:mm', may be empty
    CountValue         bigint,              -- NULL until a count is recorded
    SupplierID         bigint               -- 0 = none
);
CREATE INDEX idx_tblWoServiceUsed_WorkOrderNo ON tblWoServiceUsed (WorkOrderNo);
CREATE INDEX idx_tblWoServiceUsed_EquipmentID ON tblWoServiceUsed (EquipmentID);
CREATE INDEX idx_tblWoServiceUsed_ServiceUsedID ON tblWoServiceUsed (ServiceUsedID);

-- Part lines of open work-order lines, ServiceUsedID holds the line's NServiceUsedID.
CREATE TABLE tblWoPartUsed (
    ServiceUsedID     bigint,
    PartID            citext,
    QuantityRequired  double precision,
    QuantityUsed      double precision,
    Price             double precision,
    Used              bigint NOT NULL DEFAULT 0,   -- yes/no
    SupplierID        bigint
);
CREATE INDEX idx_tblWoPartUsed_ServiceUsedID_PartID ON tblWoPartUsed (ServiceUsedID, PartID);
CREATE INDEX idx_tblWoPartUsed_PartID ON tblWoPartUsed (PartID);

-- Posted service lines, 26 columns, append-only. ServiceUsedID holds the posted line's
-- NServiceUsedID, CostCenterID holds the cost centre's description (a name, not an id).
CREATE TABLE tblWOServiceUsedHistory (
    WorkorderNo        bigint,
    ServiceUsedID      bigint,
    EquipmentID        bigint,
    ServiceID          bigint,
    ServiceName        citext,
    CrewID             bigint,
    CrewNumber         bigint,              -- the crew's number at posting
    LastDateScheduled  text,                 -- date
    LastDatePerformed  text,                 -- date
    NextScheduleddate  text,                 -- date the line was due
    CostCenterID       citext,  -- cost centre description
    SeparateWo         citext,  -- text flag
    LaborEstimate      double precision,
    CostEstimate       double precision,
    Note               citext,
    Period             citext,
    jobNo              bigint,
    CountValue         bigint,
    Skip               bigint NOT NULL DEFAULT 0,  -- yes/no: 1 skipped, 0 completed
    StartTime          citext,  -- 'HH:mm'
    EndTime            citext,  -- 'HH:mm'
    Workhrs            citext,  -- 'HH:mm'
    SupplierID         bigint,
    SupplierName       citext,
    StartDate          text,                 -- date: the work order's WoDate
    CompleteDate       text                  -- date: the work order's CompletedDate
);
CREATE INDEX idx_tblWOServiceUsedHistory_ServiceUsedID ON tblWOServiceUsedHistory (ServiceUsedID);
CREATE INDEX idx_tblWOServiceUsedHistory_EquipmentID ON tblWOServiceUsedHistory (EquipmentID);

-- Posted part lines, append-only. ServiceusedID joins tblWOServiceUsedHistory.ServiceUsedID,
-- PartCategoryID holds the category's item name and SupplierID the supplier's name.
CREATE TABLE tblWoPartHistory (
    ServiceusedID     bigint,
    PartID            citext,
    Description       citext,
    PartCategoryID    citext,
    Price             double precision,
    SupplierID        citext,
    QuantityRequired  double precision,
    QuantityUsed      double precision                   -- NULL when not recorded
);
CREATE INDEX idx_tblWoPartHistory_ServiceusedID ON tblWoPartHistory (ServiceusedID);

-- ---------------------------------------------------------------------------------------------
-- System tables held in the main file
-- ---------------------------------------------------------------------------------------------

-- Users and their 28 rights. UserName is unique without regard to letter case. A right column
-- holds '1' (granted), '0' (refused) or NULL (never saved: refused).
CREATE TABLE tblUser (
    UserName           citext NOT NULL PRIMARY KEY,
    Password           citext,
    EmployeeID         citext,  -- tblEmployee.EmployeeID, two blanks = none
    EqAdd              citext,
    EqMod              citext,
    EqDel              citext,
    SerAdd             citext,
    SerMod             citext,
    SerDel             citext,
    PaAdd              citext,
    PaMod              citext,
    PaDel              citext,
    EqList             citext,
    EqDetail           citext,
    EqCountSheet       citext,
    ExpOnEq            citext,
    EqUtilization      citext,
    EqCrewHistory      citext,
    EqScanHistory      citext,
    InspDatReading     citext,
    LicRenDateReading  citext,
    WOHistory          citext,
    SerList            citext,
    SerEqName          citext,
    SerHistory         citext,
    SerHistoryTime     citext,
    InvReport          citext,
    InvReorderReport   citext,
    InvOrUpSer         citext,
    InvPartUsage       citext,
    InvPartHistory     citext
);

-- Searchable fields of the quick-find screens, per table. FieldDesc names a column of the
-- screen's list query, FieldType decides the comparison (INT, DECIMAL, DATETIME: equality,
-- anything else: prefix match).
CREATE TABLE tblTableFields (
    RowID      bigint PRIMARY KEY,
    TableName  citext,
    FieldName  citext,
    FieldDesc  citext,
    FieldType  citext
);
CREATE UNIQUE INDEX idx_tblTableFields_TableName_FieldName ON tblTableFields (TableName, FieldName);

-- ---------------------------------------------------------------------------------------------
-- Scratch and superseded tables (kept for stored files that still hold them)
-- ---------------------------------------------------------------------------------------------

-- Scratch part list of an old part-picker procedure.
CREATE TABLE tblTempServicePart (
    PartID    citext,
    Quantity  double precision,
    Price     double precision
);

-- Part categories from before they moved into lookup list 10 (Part Category).
CREATE TABLE tblPartCategory (
    PartCategoryID  bigint PRIMARY KEY,
    Description     citext
);

-- Parts of a service from before tblServicesPart.
CREATE TABLE tblpartused (
    serviceid  bigint,
    partId     citext
);

-- =============================================================================================
-- The tables SQLite keeps in Harvenlode-indicator.db
-- =============================================================================================

CREATE TABLE tblIndicator (
    ItemID    bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    ParentID  bigint,
    ItemName  citext,
    Show      bigint NOT NULL DEFAULT 0,  -- yes/no: non-zero = shown
    FSize     bigint DEFAULT 0                                -- always 0
);
CREATE INDEX idx_tblIndicator_ParentID ON tblIndicator (ParentID);

-- Sites.
CREATE TABLE tblSite (
    SiteID    bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    SiteName  citext,
    Address   citext,
    City      citext,
    StateID   bigint,                       -- tblIndicator.ItemID, list 11 (State)
    Zip       citext
);
CREATE INDEX idx_tblSite_StateID ON tblSite (StateID);

-- Locations within a site. LocationID is held in the program as a 16-bit integer.
CREATE TABLE tblLocation (
    LocationID    bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    LocationName  citext,
    Description   citext,
    Site          bigint                    -- tblSite.SiteID
);
CREATE INDEX idx_tblLocation_Site ON tblLocation (Site);

-- Cost centres. Description is copied by name into the service history.
CREATE TABLE tblCostCenter (
    CostCenterID  bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    Description   citext,
    Budget        double precision
);

-- Crews. CrewID 0 in a referencing column means no crew, CrewNumber is the number users know
-- the crew by (one crew per number, kept so by the crew screen).
CREATE TABLE tblCrew (
    CrewID       bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    CrewNumber   bigint,
    Description  citext
);
CREATE INDEX idx_tblCrew_CrewNumber ON tblCrew (CrewNumber);

-- Options: one row per stored key. A per-machine key is the installation GUID (32 upper-case
-- hexadecimal digits) directly followed by the key. Keys match without regard to case.
CREATE TABLE tblSysOption (
    SysOption  citext NOT NULL PRIMARY KEY,
    itemValue  citext           -- NULL reads as an empty text
);

-- Saved grid column layouts, one row per form, grid and column, a save replaces all rows of a
-- form and grid at once.
CREATE TABLE tblGridSetting (
    FormName   citext,
    Tablename  citext,          -- the grid's identifier chosen by the form
    FieldName  citext,          -- the grid column's name
    FPosition  bigint,                      -- column position from 0
    Width      bigint,
    SortType   bigint                       -- 0 none, 1 ascending, 2 descending
);
CREATE INDEX idx_tblGridSetting_FormName_Tablename ON tblGridSetting (FormName, Tablename);

-- Local error log, append-only.
CREATE TABLE tblErrorList (
    ErrNumber       bigint,
    ErrDescription  citext,
    LineNumber      bigint,
    UserMsg         citext,
    ModuleName      citext,
    ProcedureName   citext,
    ErrDateTime     text,                    -- date-time the report was stored
    UserEmail       citext
);

-- Yes/no columns: NULL stores 0.
CREATE TRIGGER tblPart_null_as_zero BEFORE INSERT OR UPDATE ON tblPart
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('inactive', 'trackinventory');
CREATE TRIGGER tblServiceUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblServiceUsed
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('inactive');
CREATE TRIGGER tblWorkorder_null_as_zero BEFORE INSERT OR UPDATE ON tblWorkorder
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('printed', 'complete');
CREATE TRIGGER tblWoServiceUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblWoServiceUsed
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('completed', 'skip');
CREATE TRIGGER tblWoPartUsed_null_as_zero BEFORE INSERT OR UPDATE ON tblWoPartUsed
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('used');
CREATE TRIGGER tblWOServiceUsedHistory_null_as_zero BEFORE INSERT OR UPDATE ON tblWOServiceUsedHistory
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('skip');
CREATE TRIGGER tblIndicator_null_as_zero BEFORE INSERT OR UPDATE ON tblIndicator
    FOR EACH ROW EXECUTE FUNCTION hl_null_as_zero('show');

-- Identity keys stay ahead of keys given explicitly.
CREATE TRIGGER tblServiceUsed_identity_ahead AFTER INSERT ON tblServiceUsed
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('serviceusedid');
CREATE TRIGGER tblWorkorder_identity_ahead AFTER INSERT ON tblWorkorder
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('workorderno');
CREATE TRIGGER tblWoServiceUsed_identity_ahead AFTER INSERT ON tblWoServiceUsed
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('nserviceusedid');
CREATE TRIGGER tblIndicator_identity_ahead AFTER INSERT ON tblIndicator
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('itemid');
CREATE TRIGGER tblSite_identity_ahead AFTER INSERT ON tblSite
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('siteid');
CREATE TRIGGER tblLocation_identity_ahead AFTER INSERT ON tblLocation
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('locationid');
CREATE TRIGGER tblCostCenter_identity_ahead AFTER INSERT ON tblCostCenter
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('costcenterid');
CREATE TRIGGER tblCrew_identity_ahead AFTER INSERT ON tblCrew
    FOR EACH ROW EXECUTE FUNCTION hl_keep_identity_ahead('crewid');
