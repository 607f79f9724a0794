/*
 * Entry points for each master-data screen. Each one opens its screen modally over the active
 * window, in the mode and on the key it is given. One template builds the screen, loads it, runs
 * it and, when asked, reads something from it after it closes. The employee and supplier entry
 * points read back what the screen showed at the end; the indicator entry point builds its editor
 * by hand, since that editor takes its arguments rather than a plain parent.
 */
#include "masterdata/masterdataentry.h"

#include "masterdata/frmcostcenter.h"
#include "masterdata/frmcrew.h"
#include "masterdata/frmemployee.h"
#include "masterdata/frmindicator.h"
#include "masterdata/frmsite.h"
#include "masterdata/frmsupplier.h"

#include <QApplication>
#include <type_traits>

namespace {

// Builds the screen over the active window, loads it in the mode on the key, shows it modally
// and hands the closed screen to `result`.
template <typename Screen, typename Result = void>
Result
showRecordScreen(const QString &strMode, const QVariant &key, Result (*result)(Screen &) = nullptr)
{
    // The screen lives on the stack and is parented to the active window; with no active window it
    // opens as a top-level window.
    Screen form(QApplication::activeWindow());
    form.Load(strMode, key);
    // exec blocks until the screen closes, so `result` reads it after it closes and before it is
    // destroyed.
    form.exec();
    // if constexpr keeps the void versions from calling `result`, which defaults to null.
    if constexpr (!std::is_void_v<Result>)
        return result(form);
}

} // namespace

void ShowCostCenterDetail(const QString &strMode, qint32 lngCostCenterID)
{
    showRecordScreen<frmCostCenter>(strMode, lngCostCenterID);
}

void ShowCrewDetail(const QString &strMode, qint32 lngCrewID)
{
    showRecordScreen<frmCrew>(strMode, lngCrewID);
}

void showSiteDetail(const QString &strMode, qint32 lngSiteId)
{
    showRecordScreen<frmSite>(strMode, lngSiteId);
}

void ShowLocationDetail(const QString &strMode, qint32 lngLocationID)
{
    showRecordScreen<frmLocation>(strMode, lngLocationID);
}

QString ShowEmployeeDetail(const QString &strMode, const QString &lngEmployeeID)
{
    return showRecordScreen<frmEmployee, QString>(strMode, lngEmployeeID, [](frmEmployee &form) {
        // Gives back whatever the employee-number field held when the screen closed.
        return form.machine().value(QStringLiteral("txtEmployeeId"));
    });
}

qint32 ShowSupplierDetail(const QString &strMode, qint32 lngSupplierId)
{
    const QVariant shown = showRecordScreen<frmSupplier, QVariant>(
        strMode, lngSupplierId, [](frmSupplier &form) { return form.machine().currentKey(); });
    // With no record shown at the end, an add ("A") returns 0 and any other mode returns the id it
    // was given. For example, supplier 42 opened in another mode comes back as 42.
    if (shown.isNull())
        return strMode == QLatin1String("A") ? 0 : lngSupplierId;
    return shown.toInt();
}

void ShowIndicatorDetail(qint32 lngParentID,
                         qint32 lngItemID,
                         const QString &strSubParent,
                         qint32 lngMainParentId,
                         bool blnISEmake)
{
    // The arguments fill IndicatorArguments in field order: the list id, the item, the sub-parent,
    // the main parent, and the engine-make flag.
    frmIndicator form({lngParentID, lngItemID, strSubParent, lngMainParentId, blnISEmake},
                      QApplication::activeWindow());
    form.Load(QStringLiteral("B"), lngItemID);
    form.exec();
}
