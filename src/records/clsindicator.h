#pragma once

#include <QString>
#include <optional>

// One item of a lookup list: a row of tblIndicator.
class clsIndicator
{
public:
    // The ItemID of the row the item hangs under: the list's header, or the parent item of a
    // dependent list (a make under a type, a model under a make, a state under a country).
    void setParentID(qint32 value) { m_ParentID = value; }
    qint32 ParentID() const { return m_ParentID; }
    void setItemID(qint32 value) { m_ItemID = value; }
    qint32 ItemID() const { return m_ItemID; }
    void setItemName(const QString &value) { m_ItemName = value; }
    QString ItemName() const { return m_ItemName; }
    // 1 when the item is offered in the filtered lists.
    void setShow(qint16 value) { m_Show = value; }
    qint16 Show() const { return m_Show; }
    // The size column is kept for stored files only: the property keeps nothing and reads 0.
    void setFSize(qint16) {}
    qint16 FSize() const { return 0; }
    // The row's version as it was read (column RowVersion); an update then refuses a row that
    // another program changed since. None: no test.
    void setRowVersion(std::optional<qint64> value) { m_RowVersion = value; }
    std::optional<qint64> RowVersion() const { return m_RowVersion; }

private:
    qint32 m_ParentID = 0;
    qint32 m_ItemID = 0;
    QString m_ItemName;
    qint16 m_Show = 0;
    std::optional<qint64> m_RowVersion;
};
