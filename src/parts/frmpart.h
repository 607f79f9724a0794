#pragma once

#include "masterdata/recordscreen.h"

#include <array>

class QFormLayout;
class QLabel;

// "Part": the parts inventory one part at a time, moved through with the navigation buttons:
// number, description, category, stock on hand, price, supplier, bin, bar code, the quantity
// committed to work orders, the reorder quantity and level, notes, and the two ticks. A part
// whose stock is not tracked shows no stock rows.
class frmPart : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmPart(QWidget *parent = nullptr);

    // Mode "A" opens adding (from the part last shown; without the add right the rights message
    // and browse); any other mode shows the part numbered `strPartId`, or the first part. Returns
    // the part number shown when the window closed ("" without parts), which the next opening to
    // add starts from.
    static QString showPartDetail(const QString &strMode, const QString &strPartId = {});

    // Reloads the category ("PartCategory") or supplier ("Supplier") list, any letter case,
    // keeping the item shown while the list has it; the mode stays.
    void RefreshCombo(const QString &strLookupName);

protected:
    void fieldsShown() override;
    void done(int result) override;

private:
    QString shownPartId() const;
    bool partNumberLeft(QLineEdit *edit);
    void ChangePosition(bool notTracked);

    QFormLayout *m_fields = nullptr;
    QLabel *m_committed = nullptr;
    std::array<QWidget *, 3> m_stockRows{};
    QString m_committedFor;
    int m_committedVersion = -1;
};
