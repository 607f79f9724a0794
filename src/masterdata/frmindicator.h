#pragma once

#include "masterdata/indicatorrecords.h"
#include "masterdata/recordscreen.h"

class QComboBox;
class QLineEdit;

// The editor of one lookup list, captioned by the list it edits. On the left the list being edited,
// for the cascaded lists (makes, models, states) the filter of the parent whose items are shown,
// and the items by name; on the right the parent (cascaded lists), the name and the item's id. A
// grid screen over the record machine: choosing another filter parent while a change is typed asks
// before dropping it, as choosing another item does.
class frmIndicator : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmIndicator(const IndicatorArguments &arguments, QWidget *parent = nullptr);

protected:
    void fieldsShown() override;

private:
    frmIndicator(const IndicatorArguments &arguments, const IndicatorList &list, QWidget *parent);

    IndicatorSource &source();
    void setUpFilter(const IndicatorList &list, const IndicatorArguments &arguments);
    void useFilterParent(const QString &id);
    void cboIndicator_Click();
    void showFilterParent();

    QComboBox *m_filter = nullptr;
    QLineEdit *m_itemId = nullptr;
};
