#pragma once

#include "masterdata/recordscreen.h"

// "Supplier": the suppliers one at a time, moved through with the navigation buttons, each with
// its name, tax number, terms, credit limit, licence, contact, web site, e-mail, address, state,
// phone and fax numbers and notes. Ctrl+D in the notes writes a time stamp.
class frmSupplier : public RecordScreen
{
    Q_OBJECT

public:
    explicit frmSupplier(QWidget *parent = nullptr);
};
