#pragma once

#include <QString>
#include <optional>

// One stock item of the parts inventory: a row of tblPart.
class clsPart
{
public:
    // The most stock a part may hold either way, and the most one change may add or take away
    // (a delivery, a receipt or quantity used from the handheld, a line's quantity used when it
    // is posted): beyond it a value is a typing or transfer fault, never a real amount.
    static constexpr double kMaxStock = 999999999;

    // The part number, typed in upper case; the save stores it without outer blanks.
    QString PartID() const { return m_PartID; }
    void setPartID(const QString &value) { m_PartID = value; }
    // The part number as loaded: the row an update changes, so the number itself can change.
    QString PartOldID() const { return m_PartOldID; }
    void setPartOldID(const QString &value) { m_PartOldID = value; }
    QString Description() const { return m_Description; }
    void setDescription(const QString &value) { m_Description = value; }
    // ItemID of a Part Category item (lookup list 10), 0 for none.
    qint32 PartCategory() const { return m_PartCategory; }
    void setPartCategory(qint32 value) { m_PartCategory = value; }
    // Quantity on hand.
    double Quantity() const { return m_Quantity; }
    void setQuantity(double value) { m_Quantity = value; }
    double Price() const { return m_Price; }
    void setPrice(double value) { m_Price = value; }
    // SupplierID of the usual supplier, 0 for none.
    qint32 Supplier() const { return m_Supplier; }
    void setSupplier(qint32 value) { m_Supplier = value; }
    // Maximum stock level.
    double Max() const { return m_Max; }
    void setMax(double value) { m_Max = value; }
    // Reorder level.
    double Min() const { return m_Min; }
    void setMin(double value) { m_Min = value; }
    // "1" inactive, "0" active.
    QString Inactive() const { return m_Inactive; }
    void setInactive(const QString &value) { m_Inactive = value; }
    QString Notes() const { return m_Notes; }
    void setNotes(const QString &value) { m_Notes = value; }
    // Storage bin.
    QString Bin() const { return m_Bin; }
    void setBin(const QString &value) { m_Bin = value; }
    // "1" when the stock of the part is NOT tracked, "0" when it is.
    QString TrackInventory() const { return m_TrackInventory; }
    void setTrackInventory(const QString &value) { m_TrackInventory = value; }
    QString Bar_Code() const { return m_Bar_Code; }
    void setBar_Code(const QString &value) { m_Bar_Code = value; }

    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another user changed since. None for a record not read from its row.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    QString m_PartID;
    QString m_PartOldID;
    QString m_Description;
    qint32 m_PartCategory = 0;
    double m_Quantity = 0;
    double m_Price = 0;
    qint32 m_Supplier = 0;
    double m_Max = 0;
    double m_Min = 0;
    QString m_Inactive;
    QString m_Notes;
    QString m_Bin;
    QString m_TrackInventory;
    QString m_Bar_Code;
    std::optional<qint64> m_RowVersion;
};
