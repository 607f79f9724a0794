/*
 * Fills combo boxes from a row set. Each loader clears the combo, adds an optional blank entry,
 * then walks the rows from the first to past the last, and selects the first entry. The
 * id-and-text loader also builds and returns a map from id text to shown text.
 */
#include "kit/comboloaders.h"

#include "core/tableaccess.h"

#include <QComboBox>

namespace {
const QString kBlankEntry = QStringLiteral("  ");

QString textOf(const RowSet &rows, const QString &column)
{
    return ReplaceNull(rows.value(column)).toString();
}
} // namespace

IdTextCollection LoadItemWithIdToCombo(QComboBox *combo,
                                       RowSet &rows,
                                       const QString &idColumn,
                                       const QString &textColumn,
                                       bool addBlank)
{
    IdTextCollection collection;
    combo->clear();
    if (addBlank) {
        // The blank entry's item data is 0, the same id it is stored under as "0", so looking up
        // id 0 in the collection gives the blank text.
        combo->addItem(kBlankEntry, 0);
        collection.insert(QStringLiteral("0"), kBlankEntry);
    }
    if (!rows.isEmpty()) {
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            const QString text = textOf(rows, textColumn);
            const QVariant id = rows.value(idColumn);
            combo->addItem(text, id);
            // Every row still gets its own combo entry; only the collection ignores later rows
            // whose id is already present.
            if (!collection.contains(id.toString()))
                collection.insert(id.toString(), text);
        }
    }
    // With no rows and no blank entry the count is 0, and the combo is left with no selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return collection;
}

void LoadItemOnlyIdToCombo(QComboBox *combo, RowSet &rows, const QString &column, bool addBlank)
{
    combo->clear();
    if (addBlank)
        combo->addItem(kBlankEntry);
    if (!rows.isEmpty()) {
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            combo->addItem(textOf(rows, column));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}
