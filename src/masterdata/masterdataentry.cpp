#include "masterdata/masterdataentry.h"

#include "masterdata/frmcostcenter.h"

#include <QApplication>

void ShowCostCenterDetail(const QString &strMode, qint32 lngCostCenterID)
{
    frmCostCenter form(QApplication::activeWindow());
    form.Load(strMode, lngCostCenterID);
    form.exec();
}
