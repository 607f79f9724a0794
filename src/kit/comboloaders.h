#pragma once

#include "core/rowset.h"

#include <QMap>
#include <QString>

class QComboBox;

// Ids as decimal text to the texts shown for them, to look a text up by its id.
using IdTextCollection = QMap<QString, QString>;

// Fills the combo box with the text column of every row (a NULL text as an empty entry), each
// with the id column as its item data; with addBlank first an entry of two blanks with id 0
// (also in the collection under "0"). Selects the first entry. The row set is left after its
// last row. When two rows share an id the collection keeps the first one's text.
IdTextCollection LoadItemWithIdToCombo(QComboBox *combo,
                                       RowSet &rows,
                                       const QString &idColumn,
                                       const QString &textColumn,
                                       bool addBlank);

// Fills the combo box with the column's text of every row (no item data); with addBlank first
// an entry of two blanks. Selects the first entry.
void LoadItemOnlyIdToCombo(QComboBox *combo, RowSet &rows, const QString &column, bool addBlank);
