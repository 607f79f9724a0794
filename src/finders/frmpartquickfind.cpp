/*
 * Adds a part-category filter to the quick find and starts the inactive box from the PartInactive
 * option. While the window is open, choosing a category rebuilds the list through the overridden
 * query.
 */
#include "finders/frmpartquickfind.h"

#include "core/options.h"
#include "core/tableaccess.h"
#include "kit/comboloaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>

namespace {
constexpr qint32 kPartCategoryList = 10;
}

frmPartQuickFind::frmPartQuickFind(QWidget *parent)
    : frmQuickFind(Variant{"frmPartQuickFind", true}, parent)
{
    // m_loading keeps the inactive box's handler from saving the option or rebuilding while these
    // controls are filled. ShowQuickFindMain skips the inactive option for the part variant, so
    // the box keeps the state set here.
    m_loading = true;
    RowSet categories = GetIndicatorInfo(kPartCategoryList, false, true);
    LoadItemWithIdToCombo(
        m_cboCategory, categories, QStringLiteral("ItemID"), QStringLiteral("ItemName"), true);
    m_chkInactive->setChecked(GetOption(QLatin1String(OptionKey::PartInactive), true) ==
                              QLatin1String("1"));
    m_loading = false;
    // Before ShowQuickFindMain sets m_profile, a category choice does nothing.
    connect(m_cboCategory, &QComboBox::activated, this, [this] {
        if (!m_loading && m_profile)
            build();
    });
}

QString frmPartQuickFind::ShowQuickFind(const QString &displayId)
{
    frmPartQuickFind window(QApplication::activeWindow());
    window.ShowQuickFindMain({QStringLiteral("tblPart"),
                              QStringLiteral("Part Number"),
                              QStringLiteral("PartID"),
                              {},
                              false,
                              displayId});
    window.exec();
    return window.chosenKey();
}

BoundQuery frmPartQuickFind::listQuery() const
{
    // The category's item data is passed as a number.
    return partQuickFindQuery(showInactive(), m_cboCategory->currentData().toLongLong());
}
