#include "equipment/equipmentlistpages.h"
#include "core/shownformats.h"

#include "admin/userrights.h"
#include "core/clock.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "core/tableaccess.h"
#include "equipment/equipmentservices.h"
#include "kit/datagrid.h"
#include "kit/gridsetting.h"
#include "kit/namedcontrols.h"
#include "parts/frmpartmanager.h"
#include "records/clsservicesmanager.h"
#include "records/managersupport.h"
#include "schedules/nextscheduleddate.h"
#include "schedules/servicehelpers.h"
#include "services/frmcountreading.h"
#include "services/frmservices.h"
#include "services/frmservicesmanager.h"
#include "services/serviceslist.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kModule = QStringLiteral("Equipment");
const QString kLayoutForm = QStringLiteral("Equipment");
constexpr int kTypeMismatch = 13;

using Kind = EquipmentLists::Kind;

EquipmentListDialogs &installedDialogs()
{
    static EquipmentListDialogs dialogs;
    return dialogs;
}

bool pickServices(QString &ids, QString &origin)
{
    if (installedDialogs().pickServices)
        return installedDialogs().pickServices(ids, origin);
    qint32 noUnit = 0;
    return frmServicesManager::ShowServiceManager(ids, noUnit, origin, true, true);
}

void openService(qint32 serviceUsedId)
{
    if (installedDialogs().openService)
        return installedDialogs().openService(serviceUsedId);
    frmServices::ShowServiceUsedDetail(serviceUsedId);
}

void addReadings(qint32 equipmentId, const QString &countType)
{
    if (installedDialogs().addReadings)
        return installedDialogs().addReadings(equipmentId, countType);
    frmCountReading::ShowCountReadingForm(equipmentId, countType);
}

bool pickParts(QString &parts)
{
    if (installedDialogs().pickParts)
        return installedDialogs().pickParts(parts);
    return frmPartManager::ShowPartManager(parts, true);
}

bool confirmed(const QString &question, Prompter::Icon icon)
{
    return prompter().ask(question, icon, Prompter::Buttons::YesNo, {}, Prompter::Answer::No) ==
           Prompter::Answer::Yes;
}

// What the pages share: the grid bound to the unit's rows, the Add and Delete buttons (which
// change nothing without the right to modify units), and the column layout, stored when the
// user moves, resizes or sorts a column and when the screen closes.
class ListPage : public EquipmentListPage
{
public:
    ListPage(const EquipmentLists::ListInfo &info, EquipmentScreenHost &host, QWidget *parent)
        : m_info(info)
        , m_host(host)
        , m_page(new QWidget(parent))
        , m_grid(new DataGrid(m_page))
        , m_buttons(new QHBoxLayout)
    {
        m_grid->setObjectName(QLatin1String(info.grid));
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_buttons->addStretch();
        m_add = commandButton(info.addButton, QStringLiteral("&Add"), m_page);
        m_delete = commandButton(info.deleteButton, QStringLiteral("&Delete"), m_page);
        m_buttons->addWidget(m_add);
        m_buttons->addWidget(m_delete);
        auto *layout = new QVBoxLayout(m_page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_grid, 1);
        layout->addLayout(m_buttons);
        const auto layoutChanged = [this] {
            if (!m_loading)
                SaveGridSetting(QLatin1String(m_info.grid), kLayoutForm, m_grid);
        };
        QObject::connect(m_grid, &DataGrid::columnLayoutChanged, m_page, layoutChanged);
        QObject::connect(m_grid, &DataGrid::sorted, m_page, layoutChanged);
        QObject::connect(m_add, &QPushButton::clicked, m_page, [this] { addClicked(); });
        QObject::connect(m_delete, &QPushButton::clicked, m_page, [this] { deleteClicked(); });
    }

    // The widgets go with the page: their handlers call it.
    ~ListPage() override { delete m_page; }

    QWidget *widget() override { return m_page; }
    void refresh(qint32 equipmentId) override
    {
        m_loading = true;
        m_grid->setUpdatesEnabled(false);
        m_grid->bind(EquipmentLists::read(m_info.kind, equipmentId));
        shape();
        if (m_grid->rowCount() > 0)
            m_grid->selectRow(0);
        SetGridSetting(QLatin1String(m_info.grid), kLayoutForm, m_grid);
        m_grid->setUpdatesEnabled(true);
        m_loading = false;
        const bool mayChange = this->mayChange();
        m_add->setEnabled(mayChange);
        m_delete->setEnabled(mayChange && m_grid->rowCount() > 0);
        rowsShown();
    }
    int rowCount() const override { return m_grid->rowCount(); }
    void storeLayout() override
    {
        if (m_info.keepsLayout)
            SaveGridSetting(QLatin1String(m_info.grid), kLayoutForm, m_grid);
    }
    QPushButton *deleteButton() override { return m_delete; }

protected:
    // Gives the freshly bound columns their kinds and editors.
    virtual void shape() = 0;
    virtual void rowsShown() {}
    virtual void addClicked() = 0;
    virtual void deleteClicked() = 0;

    // Only a unit shown, and with the right to modify units.
    bool mayChange() const { return m_host.shownEquipmentID() != 0 && gUserRights.EqMod; }
    // Turns a browsed unit into a modified one, so that the change joins the edit transaction.
    bool startChange() { return mayChange() && m_host.enterModify(); }
    qint32 unit() const { return m_host.shownEquipmentID(); }
    void reload() { refresh(unit()); }
    // The list read again with the clerk kept at the focused row's place: after a change that
    // found its row gone (the row after it then takes the place) or saved first by another
    // workstation (the row as stored now).
    void reloadNearHere()
    {
        const int row = m_grid->focusedRow();
        reload();
        if (row >= 0 && m_grid->rowCount() > 0)
            m_grid->selectRow(qBound(0, row, m_grid->rowCount() - 1));
    }
    int column(const char *caption) const { return m_grid->columnIndex(QLatin1String(caption)); }
    // Every row's text of a column, in the order shown.
    QStringList columnTexts(const char *caption) const
    {
        QStringList texts;
        for (int r = 0; r < m_grid->rowCount(); ++r)
            texts << m_grid->cellValue(r, column(caption)).toString();
        return texts;
    }
    // Formatted columns show two decimals, the money column with a dollar sign.
    void showAmounts(const char *moneyColumn)
    {
        m_grid->setFormatHandler([this, moneyColumn](int row, int col, QString &text) {
            showAmount(row, col, moneyColumn, text);
        });
    }
    void showAmount(int row, int col, const char *moneyColumn, QString &text) const
    {
        const QVariant v = m_grid->cellValue(row, col);
        if (v.isNull())
            return;
        text = col == column(moneyColumn) ? moneyText(v.toDouble())
                                          : QString::number(v.toDouble(), 'f', 2);
    }
    // Delete: the focused row, once the user said Yes; `remove` deletes it.
    void deleteFocused(const char *procedure,
                       const QString &question,
                       Prompter::Icon icon,
                       const char *removeProcedure,
                       const std::function<Status()> &remove)
    {
        if (!startChange())
            return;
        if (!confirmListDeletion(m_grid->focusedRow(), QLatin1String(procedure), question, icon))
            return;
        if (Status removed = remove(); !removed) {
            if (ManagerSupport::toldAsGone(
                    kModule, QLatin1String(removeProcedure), removed.error()))
                reloadNearHere();
            return;
        }
        reload();
    }
    QVariant focused(const char *caption) const
    {
        const int row = m_grid->focusedRow();
        return row < 0 ? QVariant() : m_grid->cellValue(row, column(caption));
    }

    EquipmentLists::ListInfo m_info;
    EquipmentScreenHost &m_host;
    QWidget *m_page;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    bool m_loading = false;
};

const EquipmentLists::ListInfo &infoOf(Kind kind)
{
    for (const EquipmentLists::ListInfo &li : EquipmentLists::lists()) {
        if (li.kind == kind)
            return li;
    }
    Q_UNREACHABLE();
}

// The unit's meter readings; Add opens the reading dialog on the focused row's meter, Delete
// removes the focused reading (and any identical one). The services are read again after
// readings are added, which may have dated them.
class ReadingsPage : public ListPage
{
public:
    ReadingsPage(EquipmentScreenHost &host, QWidget *parent)
        : ListPage(infoOf(Kind::Counts), host, parent)
    {
    }

protected:
    void shape() override
    {
        m_grid->setColumnSortKind(column("Count Date"), DataGrid::SortKind::DateTime);
        m_grid->setColumnSortKind(column("Count Value"), DataGrid::SortKind::Number);
    }
    void addClicked() override
    {
        if (!startChange())
            return;
        addReadings(unit(), focused("Count Type").toString());
        reload();
        m_host.refreshList(Kind::Services);
    }
    void deleteClicked() override
    {
        deleteFocused("cmdDeleteCount_Click",
                      QStringLiteral("Are you sure you want to Delete this record? Count"),
                      Prompter::Icon::None,
                      "DeleteCountRecord",
                      [this] {
                          return EquipmentReadings::remove(unit(),
                                                           focused("Count Type").toString(),
                                                           focused("Count Date"),
                                                           focused("Count Value"));
                      });
    }
};

// The parts the unit needs; Add picks parts the unit does not list yet, Delete removes the
// focused one.
class PartsPage : public ListPage
{
public:
    PartsPage(EquipmentScreenHost &host, QWidget *parent)
        : ListPage(infoOf(Kind::Parts), host, parent)
    {
        showAmounts("Extended Cost");
    }

protected:
    void shape() override
    {
        m_grid->setColumnWidthTwips(column("Description"), 3000);
        for (const char *c : {"Qty Req", "Extended Cost"}) {
            m_grid->setColumnSortKind(column(c), DataGrid::SortKind::Number);
            m_grid->setColumnFormatted(column(c), true);
        }
    }
    void addClicked() override
    {
        if (!startChange())
            return;
        QString picked = EquipmentParts::exclusionList(columnTexts("Part Number"));
        if (!pickParts(picked) || picked.isEmpty())
            return;
        auto picks = PartSelection::decode(picked);
        if (!picks) {
            prompter().inform(
                QStringLiteral("The parts picked could not be read (%1). No part was added.")
                    .arg(picks.error().description),
                Prompter::Icon::Warning);
            return;
        }
        if (Status added = EquipmentParts::add(unit(), picks.value()); !added) {
            HandleError(kModule, QStringLiteral("AddPartRecord"), added.error());
            m_host.revert();
            return;
        }
        reload();
    }
    void deleteClicked() override
    {
        deleteFocused(
            "cmdRemovePart_Click",
            QStringLiteral("Are you sure you want to Delete this record?"),
            Prompter::Icon::None,
            "DeletePartRecord",
            [this] { return EquipmentParts::remove(unit(), focused("Part Number").toString()); });
    }
};

const QString kWorkOrderTail = QStringLiteral("the service on the work order will be rescheduled. "
                                              "Are you sure you want to do this?");
const QString kDateOnWorkOrder =
    QStringLiteral(
        "This service is already assigned to a work order. Changing this date will not remove it "
        "from the work order. If you are using the \"Reschedule Based on Service Original "
        "Scheduled\" changing the date will change when ") +
    kWorkOrderTail;
const QString kCountOnWorkOrder =
    QStringLiteral(
        "This service is already assigned to a work order. Changing this Count will not remove it "
        "from the work order. If you are using the \"Reschedule Based on Service Original "
        "Scheduled or Work Order Completion\" changing the count will change when ") +
    kWorkOrderTail;

// Sets a flag for the life of the scope and clears it on every way out.
class FlagScope
{
public:
    explicit FlagScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

// A date a cell holds (an ISO text as read, or a date as the editor gives it); invalid for none.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The services attached to the unit. Add attaches services of the library or of another unit
// and ends with the screen's Save; Delete detaches the focused one; Select, a double click or
// Enter opens it on the service screen (after saving the unit when it is being edited). The next
// date or count, crew, budgeted hours, labour cost and interval are changed in place and written
// at once.
class ServicesPage : public ListPage
{
public:
    ServicesPage(EquipmentScreenHost &host, QWidget *parent)
        : ListPage(infoOf(Kind::Services), host, parent)
    {
        m_grid->setChangeHandler(
            [this](int row, int col, QVariant &value) { cellChanging(row, col, value); });
        // Which cells open follows the row's schedule type; a cell opens only once the unit may
        // change, and turns a browsed unit into a modified one first, so that Save is there to
        // click while the cell is typed.
        m_grid->setEditHandler([this](int row, int col) {
            const std::optional<EquipmentServices::Column> c = columnOf(col);
            return c && mayEdit(row, *c) && startChange();
        });
        // The interval with its period's word ("3 Months"), the hours and labour cost as amounts.
        m_grid->setFormatHandler([this](int row, int col, QString &text) {
            if (col == column("Interval"))
                text = intervalText(m_grid->cellValue(row, col),
                                    m_grid->cellValue(row, column("Schedule Type")).toString());
            else
                showAmount(row, col, "Labor Cost", text);
        });
        m_select = commandButton("cmdSelectService", QStringLiteral("Select"), m_page);
        m_buttons->insertWidget(1, m_select);
        QObject::connect(m_select, &QPushButton::clicked, m_page, [this] { openFocused(); });
        QObject::connect(
            m_grid, &QAbstractItemView::doubleClicked, m_page, [this] { openFocused(); });
        m_grid->installEventFilter(new EnterFilter(m_grid, [this] { openFocused(); }));
    }

protected:
    void shape() override
    {
        for (const char *hidden : {"ServiceUsedID", "ServiceID", "RowVersion"})
            m_grid->setColumnVisible(column(hidden), false);
        for (const char *number : {"Service No", "Budgeted Hrs", "Labor Cost", "Interval"})
            m_grid->setColumnSortKind(column(number), DataGrid::SortKind::Number);
        m_grid->setColumnSortKind(column("Next Schedule"), DataGrid::SortKind::DateTime);
        m_grid->setColumnEditor(column("SeparateWo"), DataGrid::Editor::CheckDisplay);
        // Every heading shown whole.
        const std::pair<const char *, int> widths[] = {{"Service No", 1050},
                                                       {"Name", 1800},
                                                       {"Next Schedule", 1400},
                                                       {"Next Count", 1100},
                                                       {"Service Crew", 1500},
                                                       {"Budgeted Hrs", 1300},
                                                       {"Labor Cost", 1050},
                                                       {"Interval", 1500},
                                                       {"Schedule Type", 1400},
                                                       {"SeparateWo", 1300}};
        for (const auto &[caption, twips] : widths)
            m_grid->setColumnWidthTwips(column(caption), twips);
        for (const char *formatted : {"Budgeted Hrs", "Labor Cost", "Interval"})
            m_grid->setColumnFormatted(column(formatted), true);
        // The crews are read over the indicator connection, which sees crews added meanwhile.
        QList<DataGrid::DropDownItem> crews;
        const RowSet crewRows = GetCrewInfo();
        for (const QVariantList &crew : crewRows.rows())
            crews.append({crew.value(0), crew.value(1).toString()});
        const int crew = column("Service Crew");
        m_grid->setColumnEditor(crew, DataGrid::Editor::DropDown);
        m_grid->setDropDownItems(crew, crews);
        m_grid->setColumnSortKind(crew, DataGrid::SortKind::Number);
        // Without the right to modify units the list only shows.
        const bool editable = mayChange();
        m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                               QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
        if (!editable)
            return;
        const struct
        {
            const char *caption;
            int whole;
            int decimals;
        } masks[] = {
            {"Next Count", 9, 0}, {"Budgeted Hrs", 5, 2}, {"Labor Cost", 5, 2}, {"Interval", 5, 0}};
        for (const auto &m : masks) {
            m_grid->setColumnEditor(column(m.caption), DataGrid::Editor::Number);
            m_grid->setNumberMask(column(m.caption), m.whole, m.decimals, false, true);
        }
        m_grid->setNumberMinimum(column("Interval"), 1);
        m_grid->setColumnEditor(column("Next Schedule"), DataGrid::Editor::Date);
    }
    void rowsShown() override { m_select->setEnabled(m_grid->rowCount() > 0); }

    void addClicked() override
    {
        if (!startChange())
            return;
        QString ids = columnTexts("ServiceID").join(QLatin1Char(','));
        QString origin = QStringLiteral("SL");
        if (pickServices(ids, origin) && !ids.isEmpty()) {
            if (attach(ids, origin)) {
                reload();
                m_host.refreshList(Kind::Counts);
            } else {
                m_host.revert();
            }
        }
        m_host.save();
    }
    void deleteClicked() override
    {
        deleteFocused(
            "cmdRemoveService_Click",
            QStringLiteral("Are you sure you want to delete this service?"),
            Prompter::Icon::Question,
            "DeleteServiceRecord",
            [this] { return EquipmentServices::detach(focused("ServiceUsedID").toInt()); });
    }

private:
    // Passes Enter on the grid to the opening of the focused service; Enter that ends the typing
    // of a cell only ends it.
    class EnterFilter : public QObject
    {
    public:
        EnterFilter(DataGrid *grid, std::function<void()> enter)
            : QObject(grid)
            , m_grid(grid)
            , m_enter(std::move(enter))
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress || m_grid->isEditing())
                return false;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            m_enter();
            return true;
        }

    private:
        DataGrid *m_grid;
        std::function<void()> m_enter;
    };

    // Attaches the picked services; those deleted or detached on another workstation since the
    // list was shown are told, the others attached.
    bool attach(const QString &ids, const QString &origin)
    {
        const auto kind = serviceListKindOf(origin);
        auto parsed = parseServiceIdList(ids);
        const Result<QList<qint64>> attached =
            !kind ? Result<QList<qint64>>(
                        SqlError{kTypeMismatch, QStringLiteral("Type mismatch"), {}})
            : !parsed ? Result<QList<qint64>>(parsed.error())
                      : EquipmentServices::attach(unit(),
                                                  *kind == ServiceListKind::Library
                                                      ? EquipmentServices::Source::Library
                                                      : EquipmentServices::Source::Unit,
                                                  parsed.value());
        if (!attached) {
            HandleError(kModule, QStringLiteral("AddServiceRecord"), attached.error());
            return false;
        }
        if (!attached.value().isEmpty())
            prompter().inform(
                servicesPickedGone(attached.value().size(), QStringLiteral("attached")),
                Prompter::Icon::Information);
        return true;
    }

    // The focused service on the service screen; the unit is saved first while it is edited, so
    // that the service screen sees what is stored. Its services and readings are read again
    // afterwards.
    void openFocused()
    {
        if (!m_grid->endEdit())
            return;
        bool numeric = false;
        const qint32 id = focused("ServiceUsedID").toInt(&numeric);
        if (!numeric)
            return;
        if (m_host.mode() != QLatin1String("B")) {
            m_host.save();
            if (m_host.mode() != QLatin1String("B"))
                return;
        }
        openService(id);
        reload();
        m_host.refreshList(Kind::Counts);
    }

    // Which column of an attached service a caption stands for.
    std::optional<EquipmentServices::Column> columnOf(int col) const
    {
        using C = EquipmentServices::Column;
        const std::pair<const char *, C> columns[] = {{"Service Crew", C::Crew},
                                                      {"Interval", C::Interval},
                                                      {"Labor Cost", C::LaborCost},
                                                      {"Budgeted Hrs", C::BudgetedHours},
                                                      {"Next Schedule", C::NextDate},
                                                      {"Next Count", C::NextCount}};
        for (const auto &[caption, c] : columns) {
            if (col == column(caption))
                return c;
        }
        return std::nullopt;
    }

    // Writes a cell's column; a failure is reported and the value shown before comes back in the
    // cell. The service is checked against the version its row was read at, which then counts up:
    // one that another workstation detached, or saved first, since the list was read is told, and
    // the list is read again once the cell's change has ended, showing what is stored now.
    bool store(qint32 id, EquipmentServices::Column c, QVariant &value, const QVariant &old)
    {
        const int row = rowOfService(id);
        const int version = column("RowVersion");
        const std::optional<qint64> loaded =
            row < 0 ? std::nullopt : std::optional(m_grid->cellValue(row, version).toLongLong());
        if (Status st = EquipmentServices::update(id, c, value, loaded); !st) {
            value = old;
            if (ManagerSupport::toldAsGone(
                    kModule, QStringLiteral("UpdateEquipmentService"), st.error()) ||
                st.error().number == ManagerSupport::kRecordChanged)
                QTimer::singleShot(0, m_page, [this] { reloadNearHere(); });
            return false;
        }
        if (loaded)
            m_grid->setCellValue(row, version, *loaded + 1);
        return true;
    }

    int rowOfService(qint32 id) const
    {
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (m_grid->cellValue(r, column("ServiceUsedID")).toInt() == id)
                return r;
        }
        return -1;
    }

    // The labour cost of the hours at the crew's rate, written through its own cell (which stores
    // it). A row without a crew or without hours keeps the cost it has.
    void priceLabour(int row, const QVariant &crew, const QVariant &hours)
    {
        if (crew.isNull() || hours.isNull() || hours.toString().trimmed().isEmpty())
            return;
        const double rate = SetLaborCost(crew.toInt());
        m_grid->setCellValue(row, column("Labor Cost"), hours.toDouble() * rate);
    }

    // A calendar rule has no next count to change, a meter rule but Counts no next date.
    bool mayEdit(int row, EquipmentServices::Column c) const
    {
        const QString type = m_grid->cellValue(row, column("Schedule Type")).toString();
        if (c == EquipmentServices::Column::NextCount)
            return !QStringList{"Days", "Weeks", "Months", "Years"}.contains(type);
        if (c == EquipmentServices::Column::NextDate)
            return !QStringList{"Hours", "Kilometers", "Miles"}.contains(type);
        return true;
    }

    bool onWorkOrderAnsweredNo(qint32 id, const QString &question)
    {
        return ServiceInWorkOrder(id) && !confirmed(question, Prompter::Icon::Question);
    }

    // A change of a cell, typed, picked or set by the program: every change turns a browsed unit
    // into a modified one; a refused change puts the old value back.
    void cellChanging(int row, int col, QVariant &value)
    {
        const std::optional<EquipmentServices::Column> c = columnOf(col);
        if (!c || m_loading)
            return;
        const QVariant old = m_grid->cellValue(row, col);
        if (!startChange() || !mayEdit(row, *c)) {
            value = old;
            return;
        }
        const qint32 id = m_grid->cellValue(row, column("ServiceUsedID")).toInt();
        using C = EquipmentServices::Column;
        switch (*c) {
        case C::Crew:
            if (store(id, *c, value, old))
                priceLabour(row, value, m_grid->cellValue(row, column("Budgeted Hrs")));
            return;
        case C::BudgetedHours:
            if (store(id, *c, value, old))
                priceLabour(row, m_grid->cellValue(row, column("Service Crew")), value);
            return;
        case C::Interval:
            if (value.toLongLong() < 1) {
                value = old;
                return;
            }
            store(id, *c, value, old);
            return;
        case C::LaborCost:
            store(id, *c, value, old);
            return;
        case C::NextDate:
            nextDateChanging(id, value, old);
            return;
        case C::NextCount:
            nextCountChanging(row, id, value, old);
            return;
        }
    }

    void nextDateChanging(qint32 id, QVariant &value, const QVariant &old)
    {
        if (m_settingCell)
            return;
        if (onWorkOrderAnsweredNo(id, kDateOnWorkOrder)) {
            value = old;
            return;
        }
        const QDate was = dateOf(old);
        const QDate date = dateOf(value);
        if (!was.isValid() && !(date.isValid() && date >= Clock::today())) {
            prompter().inform(QStringLiteral(
                "Next Schedule Date should be greater than or equal to current date"));
            value = old;
            return;
        }
        if (was.isValid() && !(date.isValid() && date > was)) {
            prompter().inform(QStringLiteral("Next Schedule Date should be greater than old date"));
            value = old;
            return;
        }
        value = date;
        store(id, EquipmentServices::Column::NextDate, value, old);
    }

    void nextCountChanging(int row, qint32 id, QVariant &value, const QVariant &old)
    {
        const FlagScope setting(m_settingCell);
        bool number = false;
        const qint64 count = value.toString().trimmed().toDouble(&number);
        if (!number || count <= 0) {
            prompter().ask(QStringLiteral("Count value shouldn't be less than or equal to 0"),
                           Prompter::Icon::None,
                           Prompter::Buttons::Ok,
                           {});
            value = old;
            return;
        }
        if (onWorkOrderAnsweredNo(id, kCountOnWorkOrder)) {
            value = old;
            return;
        }
        value = count;
        if (!store(id, EquipmentServices::Column::NextCount, value, old))
            return;
        const int dateColumn = column("Next Schedule");
        if (dateOf(m_grid->cellValue(row, dateColumn)).isValid())
            return;
        auto due = GetNextScheduledDate(id);
        if (!due || !due.value().isValid())
            return;
        QVariant date = due.value();
        if (store(id, EquipmentServices::Column::NextDate, date, {}))
            m_grid->setCellValue(row, dateColumn, date);
    }

    QPushButton *m_select = nullptr;
    bool m_settingCell = false;
};

} // namespace

void installEquipmentListDialogs(EquipmentListDialogs dialogs)
{
    installedDialogs() = std::move(dialogs);
}

std::unique_ptr<EquipmentListPage>
createEquipmentListPage(Kind kind, EquipmentScreenHost &host, QWidget *parent)
{
    switch (kind) {
    case Kind::Services:
        return std::make_unique<ServicesPage>(host, parent);
    case Kind::Counts:
        return std::make_unique<ReadingsPage>(host, parent);
    case Kind::Parts:
        return std::make_unique<PartsPage>(host, parent);
    default:
        return nullptr;
    }
}

bool confirmListDeletion(int focusedRow,
                         const QString &procedure,
                         const QString &question,
                         Prompter::Icon icon)
{
    if (focusedRow < 0) {
        HandleError(kModule,
                    procedure,
                    SqlError{kTypeMismatch, QStringLiteral("Deletion not allowed."), {}});
        return false;
    }
    return confirmed(question, icon);
}
