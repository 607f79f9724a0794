#pragma once

#include "finders/frmquickfind.h"

// The part quick find: the quick find over parts with a filter by part category; Add New opens
// the part screen over it and leaves it open.
class frmPartQuickFind : public frmQuickFind
{
    Q_OBJECT
public:
    explicit frmPartQuickFind(QWidget *parent = nullptr);

    // A fresh window; returns the chosen PartID, empty for no choice.
    static QString ShowQuickFind(const QString &displayId = {});

protected:
    BoundQuery listQuery() const override;
};
