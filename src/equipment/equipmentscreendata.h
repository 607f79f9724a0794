#pragma once

#include "equipment/equipmentlists.h"
#include "equipment/equipmentrecords.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The equipment screen's tabs, lookup buttons and help topics as tables of data, and the rules
// that read them without widgets. The screen walks these tables; it has no handler of its own
// per tab, button or help element.
namespace Equipment {

// What showing a tab does with the unit's Delete button (cmdDelete).
enum class DeleteOnTab {
    EnableUnlessAdding, // shown; enabled as the unit's state allows, except while adding
    Keep,               // shown; its enabled state stays
    Disable,            // shown and disabled
    ListButton,         // hidden: the tab's list shows its own Delete button
};

struct Tab
{
    const char *caption;
    const char *toolTip;
    const char *frame;
    char shortcut; // Ctrl with this letter shows the tab
    int helpTopic;
    const char *focus; // the control that takes the focus when the tab is shown; nullptr: none
    DeleteOnTab deleteButton;
    std::optional<Page> fields;               // the unit's own fields on the tab
    std::optional<EquipmentLists::Kind> list; // a list held for the unit on the tab
};

// The thirteen tabs in the order of their buttons (two rows: 0 to 6 and 7 to 12).
const QList<Tab> &tabs();
// The tab of a Ctrl shortcut letter (Qt::Key_A..Qt::Key_Z); -1 for none.
int tabOfShortcut(int key);
// The help topic of a tab; 0 outside 0 to 12.
int FindHelpContextId(int index);

// Whether a tab holds data, as its button's caption colour tells. `text` gives the text a
// control shows (exactly: blanks count), `rows` the rows a list of the unit shows.
bool tabHoldsData(int index,
                  const std::function<QString(const QString &control)> &text,
                  const std::function<int(EquipmentLists::Kind)> &rows);

// The screens that the lookup buttons open.
enum class LookupScreen { Indicator, Site, Location, Crew, Supplier };
// What the lookup-list editor is given as the parent of the list shown.
enum class LookupParent { None, TypeText, MakeId, EngineMakeId };

struct LookupButton
{
    const char *button;
    const char *list; // the list whose chosen item the screen opens on
    LookupScreen screen;
    int listId = 0; // the lookup list, for the editor
    LookupParent parent = LookupParent::None;
    bool typeAsMainParent = false; // models: the type's id as the main parent
    bool engineMakes = false;      // engine models: under the engine makes
    const char *reload = nullptr;  // the name RefreshCombo reloads by
    const char *reloadAlso = nullptr;
    bool endsHelpMode = false; // in help mode a click only ends it
};

// The eighteen lookup buttons, each beside its list.
const QList<LookupButton> &lookupButtons();
const LookupButton *lookupButtonOf(const QString &list);

// One opening of a lookup screen, with the arguments the screen is given. The master-data
// screens open in browse mode on `itemId`.
struct LookupCall
{
    LookupScreen screen;
    qint32 listId = 0;
    qint32 itemId = 0;
    QString subParent;
    qint32 mainParent = 0;
    bool engineMakes = false;
    bool operator==(const LookupCall &) const = default;
};
// The call of a button, from the chosen items' ids (`id`, "" or "0" for the blank entry) and the
// lists' texts (`text`).
LookupCall lookupCall(const LookupButton &button,
                      const std::function<QString(const QString &list)> &id,
                      const std::function<QString(const QString &list)> &text);

// What the user does to an element in help mode to open its topic: a click (on a page or the
// screen: on its own background), the focus arriving, a double click.
enum class HelpEvent { Click, Focus, DoubleClick, BackgroundClick };

struct HelpElement
{
    const char *control; // a field, a tab page (its frame) or the screen itself ("frmEquipment")
    HelpEvent event;
    int topic;
    bool caption; // the field's caption label opens the same topic on a click
};

// Every element of the screen that opens a help topic in help mode.
const QList<HelpElement> &helpElements();
const HelpElement *helpElementOf(const QString &control);

} // namespace Equipment
