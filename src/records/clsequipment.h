#pragma once

#include <QDate>
#include <QString>
#include <optional>

// One unit of equipment: a row of tblEquipment. Dates are empty (invalid) when the unit has
// none; the manager stores them as no date.
class clsEquipment
{
public:
    // Key of the unit: a time stamp from GenrateUniqueID; a save may replace it.
    qint32 EquipmentID() const { return m_EquipmentID; }
    void setEquipmentID(qint32 value) { m_EquipmentID = value; }
    QString EquipmentName() const { return m_EquipmentName; }
    void setEquipmentName(const QString &value) { m_EquipmentName = value; }
    // ItemID of an Equipment Type item (list 4).
    qint32 EquipmentType() const { return m_EquipmentType; }
    void setEquipmentType(qint32 value) { m_EquipmentType = value; }
    // ItemID of an Equipment Make item (list 7), under the type's item.
    qint32 EquipmentMake() const { return m_EquipmentMake; }
    void setEquipmentMake(qint32 value) { m_EquipmentMake = value; }
    // ItemID of a Model item (list 9), under the make's item.
    qint32 EquipmentModel() const { return m_EquipmentModel; }
    void setEquipmentModel(qint32 value) { m_EquipmentModel = value; }
    // Size of the unit, free text.
    QString Capacity() const { return m_Capacity; }
    void setCapacity(const QString &value) { m_Capacity = value; }
    // Model year as text, "0" when none is chosen.
    QString EquipmentYear() const { return m_EquipmentYear; }
    void setEquipmentYear(const QString &value) { m_EquipmentYear = value; }
    QString EquipmentSerialNo() const { return m_EquipmentSerialNo; }
    void setEquipmentSerialNo(const QString &value) { m_EquipmentSerialNo = value; }
    // Unit number; the save stores it without outer blanks.
    QString UnitNo() const { return m_UnitNo; }
    void setUnitNo(const QString &value) { m_UnitNo = value; }
    QDate InstalledDate() const { return m_InstalledDate; }
    void setInstalledDate(const QDate &value) { m_InstalledDate = value; }
    QString AttachedTo() const { return m_AttachedTo; }
    void setAttachedTo(const QString &value) { m_AttachedTo = value; }
    // SiteID of the unit's site.
    qint32 SiteId() const { return m_SiteId; }
    void setSiteId(qint32 value) { m_SiteId = value; }
    // LocationID of a location of that site.
    qint32 LocationID() const { return m_LocationID; }
    void setLocationID(qint32 value) { m_LocationID = value; }
    // CrewID of the crew the unit is assigned to.
    qint32 CrewID() const { return m_CrewID; }
    void setCrewID(qint32 value) { m_CrewID = value; }
    // "0" active, "1" inactive.
    QString Inactive() const { return m_Inactive; }
    void setInactive(const QString &value) { m_Inactive = value; }
    // 0 none, 1 Owned, 2 Leased, 3 Loan.
    qint16 LeaseOwnedLeased() const { return m_LeaseOwnedLeased; }
    void setLeaseOwnedLeased(qint16 value) { m_LeaseOwnedLeased = value; }
    // ItemID of a Lease Company item (list 6).
    qint32 LeaseCompany() const { return m_LeaseCompany; }
    void setLeaseCompany(qint32 value) { m_LeaseCompany = value; }
    QDate LeaseStartDate() const { return m_LeaseStartDate; }
    void setLeaseStartDate(const QDate &value) { m_LeaseStartDate = value; }
    QDate LeaseEndDate() const { return m_LeaseEndDate; }
    void setLeaseEndDate(const QDate &value) { m_LeaseEndDate = value; }
    // Term unit: 0 none, 1 Hours, 2 Miles, 3 Days, 4 Weeks, 5 Months, 6 Years.
    qint32 LeasePeriod() const { return m_LeasePeriod; }
    void setLeasePeriod(qint32 value) { m_LeasePeriod = value; }
    qint32 LeaseInterval() const { return m_LeaseInterval; }
    void setLeaseInterval(qint32 value) { m_LeaseInterval = value; }
    double LeasePayment() const { return m_LeasePayment; }
    void setLeasePayment(double value) { m_LeasePayment = value; }
    QDate WarrantyStartDate() const { return m_WarrantyStartDate; }
    void setWarrantyStartDate(const QDate &value) { m_WarrantyStartDate = value; }
    QDate WarrantyEndDate() const { return m_WarrantyEndDate; }
    void setWarrantyEndDate(const QDate &value) { m_WarrantyEndDate = value; }
    // Term unit, as LeasePeriod.
    qint32 WarrantyPeriod() const { return m_WarrantyPeriod; }
    void setWarrantyPeriod(qint32 value) { m_WarrantyPeriod = value; }
    qint32 WarrantyInterval() const { return m_WarrantyInterval; }
    void setWarrantyInterval(qint32 value) { m_WarrantyInterval = value; }
    QString Notes() const { return m_Notes; }
    void setNotes(const QString &value) { m_Notes = value; }
    QString UserDefined1() const { return m_UserDefined1; }
    void setUserDefined1(const QString &value) { m_UserDefined1 = value; }
    QString UserDefined2() const { return m_UserDefined2; }
    void setUserDefined2(const QString &value) { m_UserDefined2 = value; }
    QString UserDefined3() const { return m_UserDefined3; }
    void setUserDefined3(const QString &value) { m_UserDefined3 = value; }
    QString UserDefined4() const { return m_UserDefined4; }
    void setUserDefined4(const QString &value) { m_UserDefined4 = value; }
    QString UserDefined5() const { return m_UserDefined5; }
    void setUserDefined5(const QString &value) { m_UserDefined5 = value; }
    QString UserDefined6() const { return m_UserDefined6; }
    void setUserDefined6(const QString &value) { m_UserDefined6 = value; }
    QString UserDefined7() const { return m_UserDefined7; }
    void setUserDefined7(const QString &value) { m_UserDefined7 = value; }
    QString UserDefined8() const { return m_UserDefined8; }
    void setUserDefined8(const QString &value) { m_UserDefined8 = value; }
    QString UserDefined9() const { return m_UserDefined9; }
    void setUserDefined9(const QString &value) { m_UserDefined9 = value; }
    QString UserDefined10() const { return m_UserDefined10; }
    void setUserDefined10(const QString &value) { m_UserDefined10 = value; }
    QString EngineSize() const { return m_EngineSize; }
    void setEngineSize(const QString &value) { m_EngineSize = value; }
    // ItemID of an Engine Make item (list 17).
    qint32 EngineMake() const { return m_EngineMake; }
    void setEngineMake(qint32 value) { m_EngineMake = value; }
    // ItemID of a Model item (list 9), under the engine make's item.
    qint32 EngineModel() const { return m_EngineModel; }
    void setEngineModel(qint32 value) { m_EngineModel = value; }
    QString EngineSerialNo() const { return m_EngineSerialNo; }
    void setEngineSerialNo(const QString &value) { m_EngineSerialNo = value; }
    // " ", "2" or "4".
    QString Cycle() const { return m_Cycle; }
    void setCycle(const QString &value) { m_Cycle = value; }
    // ItemID of a Fuel Type item (list 5).
    qint32 EngineFuelType() const { return m_EngineFuelType; }
    void setEngineFuelType(qint32 value) { m_EngineFuelType = value; }
    // No field sets it: it stays 0.
    qint16 VehicleOwnedLeased() const { return m_VehicleOwnedLeased; }
    void setVehicleOwnedLeased(qint16 value) { m_VehicleOwnedLeased = value; }
    // Beginning mileage.
    qint32 BeginingHub() const { return m_BeginingHub; }
    void setBeginingHub(qint32 value) { m_BeginingHub = value; }
    // ItemID of a State item (list 11) as decimal text.
    QString StateLicensed() const { return m_StateLicensed; }
    void setStateLicensed(const QString &value) { m_StateLicensed = value; }
    QString LicenseNo() const { return m_LicenseNo; }
    void setLicenseNo(const QString &value) { m_LicenseNo = value; }
    QString StickerNo() const { return m_StickerNo; }
    void setStickerNo(const QString &value) { m_StickerNo = value; }
    QDate LicenseRenewalDate() const { return m_LicenseRenewalDate; }
    void setLicenseRenewalDate(const QDate &value) { m_LicenseRenewalDate = value; }
    // 0 none, 1 Yes, 2 No.
    qint16 PermanentLicense() const { return m_PermanentLicense; }
    void setPermanentLicense(qint16 value) { m_PermanentLicense = value; }
    QDate InspectionDate() const { return m_InspectionDate; }
    void setInspectionDate(const QDate &value) { m_InspectionDate = value; }
    // ItemID of a Fuel Type item (list 5).
    qint32 VehicleFuelType() const { return m_VehicleFuelType; }
    void setVehicleFuelType(qint32 value) { m_VehicleFuelType = value; }
    // Front tires.
    QString Tyre() const { return m_Tyre; }
    void setTyre(const QString &value) { m_Tyre = value; }
    QString Rear_Tires() const { return m_Rear_Tires; }
    void setRear_Tires(const QString &value) { m_Rear_Tires = value; }
    QString Weight() const { return m_Weight; }
    void setWeight(const QString &value) { m_Weight = value; }
    QString Vin() const { return m_Vin; }
    void setVin(const QString &value) { m_Vin = value; }
    // ItemID of a Vehicle Body Type item (list 13).
    qint32 Body() const { return m_Body; }
    void setBody(qint32 value) { m_Body = value; }
    // ItemID of a Vehicle Chassis Type item (list 14).
    qint32 Chassis() const { return m_Chassis; }
    void setChassis(qint32 value) { m_Chassis = value; }
    // ItemID of a Vehicle Trans Type item (list 16).
    qint32 Trans() const { return m_Trans; }
    void setTrans(qint32 value) { m_Trans = value; }
    // ItemID of a Vehicle Engine Type item (list 15).
    qint32 VehicleEngineType() const { return m_VehicleEngineType; }
    void setVehicleEngineType(qint32 value) { m_VehicleEngineType = value; }
    QString VehicleEngineNo() const { return m_VehicleEngineNo; }
    void setVehicleEngineNo(const QString &value) { m_VehicleEngineNo = value; }
    QString VehicleColor() const { return m_VehicleColor; }
    void setVehicleColor(const QString &value) { m_VehicleColor = value; }
    QString VehicleEngineModel() const { return m_VehicleEngineModel; }
    void setVehicleEngineModel(const QString &value) { m_VehicleEngineModel = value; }
    // SupplierID of the vendor.
    qint32 SupplierID() const { return m_SupplierID; }
    void setSupplierID(qint32 value) { m_SupplierID = value; }
    QString SupplierPartNo() const { return m_SupplierPartNo; }
    void setSupplierPartNo(const QString &value) { m_SupplierPartNo = value; }
    // ItemID of a Manufacture Type item (list 8).
    qint32 ManufactureID() const { return m_ManufactureID; }
    void setManufactureID(qint32 value) { m_ManufactureID = value; }
    QString ManufacturePartNo() const { return m_ManufacturePartNo; }
    void setManufacturePartNo(const QString &value) { m_ManufacturePartNo = value; }
    // Its year starts the depreciation schedule.
    QDate AcquisitionDate() const { return m_AcquisitionDate; }
    void setAcquisitionDate(const QDate &value) { m_AcquisitionDate = value; }
    double AcquisitionCost() const { return m_AcquisitionCost; }
    void setAcquisitionCost(double value) { m_AcquisitionCost = value; }
    double AdditionalCost() const { return m_AdditionalCost; }
    void setAdditionalCost(double value) { m_AdditionalCost = value; }
    QString PurchaseNotes() const { return m_PurchaseNotes; }
    void setPurchaseNotes(const QString &value) { m_PurchaseNotes = value; }
    // The basis of depreciation.
    double TotalCost() const { return m_TotalCost; }
    void setTotalCost(double value) { m_TotalCost = value; }
    double SalvageValue() const { return m_SalvageValue; }
    void setSalvageValue(double value) { m_SalvageValue = value; }
    // Useful life in whole years.
    qint16 LifeYear() const { return m_LifeYear; }
    void setLifeYear(qint16 value) { m_LifeYear = value; }
    // The bar code the handheld scans.
    QString Bar_Code() const { return m_Bar_Code; }
    void setBar_Code(const QString &value) { m_Bar_Code = value; }

    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_EquipmentID = 0;
    QString m_EquipmentName;
    qint32 m_EquipmentType = 0;
    qint32 m_EquipmentMake = 0;
    qint32 m_EquipmentModel = 0;
    QString m_Capacity;
    QString m_EquipmentYear;
    QString m_EquipmentSerialNo;
    QString m_UnitNo;
    QDate m_InstalledDate;
    QString m_AttachedTo;
    qint32 m_SiteId = 0;
    qint32 m_LocationID = 0;
    qint32 m_CrewID = 0;
    QString m_Inactive;
    qint16 m_LeaseOwnedLeased = 0;
    qint32 m_LeaseCompany = 0;
    QDate m_LeaseStartDate;
    QDate m_LeaseEndDate;
    qint32 m_LeasePeriod = 0;
    qint32 m_LeaseInterval = 0;
    double m_LeasePayment = 0;
    QDate m_WarrantyStartDate;
    QDate m_WarrantyEndDate;
    qint32 m_WarrantyPeriod = 0;
    qint32 m_WarrantyInterval = 0;
    QString m_Notes;
    QString m_UserDefined1;
    QString m_UserDefined2;
    QString m_UserDefined3;
    QString m_UserDefined4;
    QString m_UserDefined5;
    QString m_UserDefined6;
    QString m_UserDefined7;
    QString m_UserDefined8;
    QString m_UserDefined9;
    QString m_UserDefined10;
    QString m_EngineSize;
    qint32 m_EngineMake = 0;
    qint32 m_EngineModel = 0;
    QString m_EngineSerialNo;
    QString m_Cycle;
    qint32 m_EngineFuelType = 0;
    qint16 m_VehicleOwnedLeased = 0;
    qint32 m_BeginingHub = 0;
    QString m_StateLicensed;
    QString m_LicenseNo;
    QString m_StickerNo;
    QDate m_LicenseRenewalDate;
    qint16 m_PermanentLicense = 0;
    QDate m_InspectionDate;
    qint32 m_VehicleFuelType = 0;
    QString m_Tyre;
    QString m_Rear_Tires;
    QString m_Weight;
    QString m_Vin;
    qint32 m_Body = 0;
    qint32 m_Chassis = 0;
    qint32 m_Trans = 0;
    qint32 m_VehicleEngineType = 0;
    QString m_VehicleEngineNo;
    QString m_VehicleColor;
    QString m_VehicleEngineModel;
    qint32 m_SupplierID = 0;
    QString m_SupplierPartNo;
    qint32 m_ManufactureID = 0;
    QString m_ManufacturePartNo;
    QDate m_AcquisitionDate;
    double m_AcquisitionCost = 0;
    double m_AdditionalCost = 0;
    QString m_PurchaseNotes;
    double m_TotalCost = 0;
    double m_SalvageValue = 0;
    qint16 m_LifeYear = 0;
    QString m_Bar_Code;
    std::optional<qint64> m_RowVersion;
};
