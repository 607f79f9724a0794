#include "masterdata/masterdataentry.h"

#include "masterdata/frmcostcenter.h"
#include "masterdata/frmcrew.h"
#include "masterdata/frmemployee.h"
#include "masterdata/frmsite.h"
#include "masterdata/frmsupplier.h"

#include <QApplication>

void ShowCostCenterDetail(const QString &strMode, qint32 lngCostCenterID)
{
    frmCostCenter form(QApplication::activeWindow());
    form.Load(strMode, lngCostCenterID);
    form.exec();
}

void ShowCrewDetail(const QString &strMode, qint32 lngCrewID)
{
    frmCrew form(QApplication::activeWindow());
    form.Load(strMode, lngCrewID);
    form.exec();
}

void ShowSiteDetail(const QString &strMode, qint32 lngSiteId)
{
    frmSite form(QApplication::activeWindow());
    form.Load(strMode, lngSiteId);
    form.exec();
}

void ShowLocationDetail(const QString &strMode, qint32 lngLocationID)
{
    frmLocation form(QApplication::activeWindow());
    form.Load(strMode, lngLocationID);
    form.exec();
}

QString ShowEmployeeDetail(const QString &strMode, const QString &lngEmployeeID)
{
    frmEmployee form(QApplication::activeWindow());
    form.Load(strMode, lngEmployeeID);
    form.exec();
    return form.machine().value(QStringLiteral("txtEmployeeId"));
}

qint32 ShowSupplierDetail(const QString &strMode, qint32 lngSupplierId)
{
    frmSupplier form(QApplication::activeWindow());
    form.Load(strMode, lngSupplierId);
    form.exec();
    const QVariant shown = form.machine().currentKey();
    if (shown.isNull())
        return strMode == QLatin1String("A") ? 0 : lngSupplierId;
    return shown.toInt();
}
