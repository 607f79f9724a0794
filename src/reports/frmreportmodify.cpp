/*
 * Runs the report designer dialog over one ReportDesign. The Design tab holds a tool panel, the
 * BandView and a property panel; the Preview tab renders the current report each time it is shown.
 * Mouse edits in the view come back through its signals into loadProperties, and edits in the
 * property boxes go through the store… methods into the design's layout. m_loading stops boxes
 * filled from the layout from writing straight back into it. Page and band-height changes compare
 * the objects outside before and after, and report any they left outside. Closing asks about
 * saving only when there are changes, and a save may first ask for a file name.
 */
#include "reports/frmreportmodify.h"

#include "core/shownformats.h"

#include "core/database.h"
#include "core/errorhandler.h"
#include "core/prompter.h"
#include "kit/keyevents.h"
#include "kit/prepareform.h"
#include "kit/typedbox.h"
#include "reports/bandview.h"
#include "reports/layoutediting.h"
#include "reports/pagemodel.h"
#include "reports/reportviewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

using Type = ReportObject::Type;

const QString kNamePrompt = QStringLiteral("Please give a file name.");
const QString kTitle = QStringLiteral("Harvenlode");

// A kind the designer can add, with its starting width and height in points.
struct ObjectKind
{
    Type type;
    double width, height;
};

// What the designer adds, with a size to start from.
const ObjectKind kObjectKinds[] = {
    {Type::Text, 80, 12},
    {Type::Field, 80, 12},
    {Type::Sum, 60, 12},
    {Type::Count, 40, 12},
    {Type::PageNumber, 90, 12},
    {Type::Line, 200, 0},
    {Type::Box, 120, 30},
};

// The band kinds the band combo offers, in its order.
const ReportBand::Kind kPlainBands[] = {ReportBand::Kind::ReportHeader,
                                        ReportBand::Kind::PageHeader,
                                        ReportBand::Kind::Detail,
                                        ReportBand::Kind::ReportFooter,
                                        ReportBand::Kind::PageFooter};

// The most points a box of a place or size takes.
constexpr double kPointMaximum = 2000;

// Made without a parent: the layout that takes it puts it in the Tab order where it stands.
QDoubleSpinBox *pointBox(const char *name, double maximum = kPointMaximum)
{
    // The box starts at 0 to maximum points with one decimal; showSpan later narrows the range for
    // the selected object.
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    guardSpinBox(box);
    return box;
}

// A box of an object's place or size takes what the object can be given there
// (LayoutEditing::objectSpans, inside the decimals the box shows), so that a number beyond is
// refused with that range instead of being moved into the page unsaid. An object that lies
// beyond its page or band (a file, or a margin or band height changed after it was placed, left
// it so) keeps the range of what it can be given; its box shows the nearer end of that range,
// and the selection's caption says where the object stands.
void showSpan(QDoubleSpinBox *box, LayoutEditing::Span span, double held)
{
    // Rounds the span inward to what the box can show; with one decimal, a span of 12.34 to 99.99
    // becomes 12.4 to 99.9, and the upper end never exceeds kPointMaximum.
    const double scale = std::pow(10.0, box->decimals());
    const double least = std::ceil(span.minimum * scale) / scale;
    const double most = std::min(std::floor(span.maximum * scale) / scale, kPointMaximum);
    // The upper end is kept at least the lower one, so a span narrower than one step still gives a
    // valid range; setValue then clamps a held value that lies outside it.
    box->setRange(least, std::max(least, most));
    box->setValue(held);
}

void reportError(const char *procedure, const SqlError &error)
{
    // Reported under the designer's module name with the calling procedure.
    HandleError(QLatin1String(kReportModifyModule), QLatin1String(procedure), error);
}

} // namespace

frmReportModify::frmReportModify(ReportDesign design, QWidget *parent)
    : QDialog(parent)
    , m_design(std::move(design))
{
    setObjectName(QStringLiteral("frmReportModify"));
    setWindowTitle(QStringLiteral("Modify Report"));
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    cmdUpdate = new QPushButton(QStringLiteral("&Save"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    // Save is the default button; keepEnterInFields is applied to the property panel.
    cmdUpdate->setDefault(true);
    cmdExit = new QPushButton(QStringLiteral("&Return"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdUpdate, &QPushButton::clicked, this, &frmReportModify::cmdUpdate_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmReportModify::cmdExit_Click);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(makeDesignTab(), QStringLiteral("Design"));
    CRViewerReport = new ReportViewer(this);
    CRViewerReport->setObjectName(QStringLiteral("CRViewerReport"));
    SSTab1->addTab(CRViewerReport, QStringLiteral("Preview"));
    // The preview is rebuilt each time its tab becomes current, so it always shows the latest
    // edits; the Design tab needs nothing.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1)
            showPreview();
    });

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(cmdUpdate);
    top->addWidget(cmdExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(SSTab1);

    // CRDesignerCtrl1 exists by now, because makeDesignTab created it while the Design tab was
    // being added.
    CRDesignerCtrl1->setLayout(&m_design.report().layout());
    connect(CRDesignerCtrl1, &BandView::selectionChanged, this, &frmReportModify::loadProperties);
    connect(CRDesignerCtrl1, &BandView::layoutEdited, this, &frmReportModify::loadProperties);
    connect(
        CRDesignerCtrl1, &BandView::bandHeightSet, this, &frmReportModify::tellObjectsLeftOutside);
    // Page boxes, then field lists, then properties: loadProperties needs the field combo's items
    // already in place.
    loadPageSetup();
    refreshFieldLists();
    loadProperties();
    resize(1100, 720);
    PrepareForm(this);
    focusFirstField(this);
}

QWidget *frmReportModify::makeDesignTab()
{
    CRDesignerCtrl1 = new BandView;
    auto *scroll = new QScrollArea;
    scroll->setWidget(CRDesignerCtrl1);
    // The view keeps its own size, taken from sizeHint through adjustSize, so growing bands or
    // pages widens the scrolled area.
    scroll->setWidgetResizable(false);
    scroll->setBackgroundRole(QPalette::Dark);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(makeToolPanel());
    splitter->addWidget(scroll);
    splitter->addWidget(makePropertyPanel());
    // Only the view in the middle takes extra width when the dialog grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 640, 260});
    return splitter;
}

QWidget *frmReportModify::makeToolPanel()
{
    auto *tools = new QToolBox;
    tools->setObjectName(QStringLiteral("tlbDesigner"));

    // Objects.
    auto *objects = new QWidget;
    auto *objectLayout = new QVBoxLayout(objects);
    objectLayout->addWidget(new QLabel(QStringLiteral("Add to the selected band:")));
    for (const ObjectKind &kind : kObjectKinds) {
        const QString caption = LayoutEditing::objectCaption(kind.type);
        auto *button = new QPushButton(caption);
        // Each button is named cmdAdd followed by its caption without spaces.
        button->setObjectName(QStringLiteral("cmdAdd") + QString(caption).remove(QLatin1Char(' ')));
        // The type is copied as an int, so the button does not depend on the table entry.
        connect(button, &QPushButton::clicked, this, [this, type = int(kind.type)] {
            addObject(type);
        });
        objectLayout->addWidget(button);
    }
    auto *remove = new QPushButton(QStringLiteral("Delete selected"));
    remove->setObjectName(QStringLiteral("cmdDeleteObject"));
    connect(remove, &QPushButton::clicked, this, &frmReportModify::deleteSelected);
    objectLayout->addSpacing(8);
    objectLayout->addWidget(remove);
    objectLayout->addStretch();
    tools->addItem(objects, QStringLiteral("Objects"));

    // Bands and groups.
    auto *bands = new QWidget;
    auto *bandLayout = new QVBoxLayout(bands);
    cboBandKind = new QComboBox;
    cboBandKind->setObjectName(QStringLiteral("cboBandKind"));
    for (ReportBand::Kind kind : kPlainBands)
        cboBandKind->addItem(LayoutEditing::bandCaption(ReportBand{kind, 0, 0, {}}), int(kind));
    auto *addBand = new QPushButton(QStringLiteral("Add band"));
    connect(addBand, &QPushButton::clicked, this, [this] {
        // addBand returns the new band's index or a negative number. setLayout refreshes the view
        // and resets its selection, and the new band is selected only when one was added.
        const int band = LayoutEditing::addBand(
            m_design.report().layout(), ReportBand::Kind(cboBandKind->currentData().toInt()));
        CRDesignerCtrl1->setLayout(&m_design.report().layout());
        if (band >= 0)
            CRDesignerCtrl1->select(band, -1);
    });
    auto *removeBand = new QPushButton(QStringLiteral("Remove selected band"));
    connect(removeBand, &QPushButton::clicked, this, [this] {
        if (CRDesignerCtrl1->selectedBand() < 0)
            return;
        LayoutEditing::removeBand(m_design.report().layout(), CRDesignerCtrl1->selectedBand());
        // Setting the layout again resets the selection, so it cannot point at the removed band.
        CRDesignerCtrl1->setLayout(&m_design.report().layout());
    });
    cboGroupField = new QComboBox;
    cboGroupField->setObjectName(QStringLiteral("cboGroupField"));
    cboGroupField->setEditable(true);
    chkGroupPage = new QCheckBox(QStringLiteral("Each group on a new page"));
    auto *addGroup = new QPushButton(QStringLiteral("Add group"));
    addGroup->setObjectName(QStringLiteral("cmdAddGroup"));
    connect(addGroup, &QPushButton::clicked, this, [this] {
        const QString field = cboGroupField->currentText().trimmed();
        // A blank field adds no group.
        if (field.isEmpty())
            return;
        LayoutEditing::addGroup(m_design.report().layout(), field, chkGroupPage->isChecked());
        CRDesignerCtrl1->setLayout(&m_design.report().layout());
    });
    auto *removeGroup = new QPushButton(QStringLiteral("Remove innermost group"));
    connect(removeGroup, &QPushButton::clicked, this, [this] {
        // Passes the current number of groups as the group to remove.
        LayoutEditing::removeGroup(m_design.report().layout(),
                                   int(m_design.report().layout().groups.size()));
        CRDesignerCtrl1->setLayout(&m_design.report().layout());
    });
    bandLayout->addWidget(cboBandKind);
    bandLayout->addWidget(addBand);
    bandLayout->addWidget(removeBand);
    bandLayout->addSpacing(12);
    bandLayout->addWidget(new QLabel(QStringLiteral("Group on (rows sorted by it):")));
    bandLayout->addWidget(cboGroupField);
    bandLayout->addWidget(chkGroupPage);
    bandLayout->addWidget(addGroup);
    bandLayout->addWidget(removeGroup);
    bandLayout->addStretch();
    tools->addItem(bands, QStringLiteral("Bands and groups"));

    // Page set-up.
    auto *page = new QWidget;
    auto *pageForm = new QFormLayout(page);
    cboPageSize = new QComboBox;
    cboPageSize->setObjectName(QStringLiteral("cboPageSize"));
    // Each page size keeps its QPageSize id as item data, which loadPageSetup looks up and
    // storePageSetup reads back.
    cboPageSize->addItem(QStringLiteral("Letter"), int(QPageSize::Letter));
    cboPageSize->addItem(QStringLiteral("Legal"), int(QPageSize::Legal));
    cboPageSize->addItem(QStringLiteral("A4"), int(QPageSize::A4));
    cboOrientation = new QComboBox;
    cboOrientation->setObjectName(QStringLiteral("cboOrientation"));
    cboOrientation->addItem(QStringLiteral("Portrait"), int(QPageLayout::Portrait));
    cboOrientation->addItem(QStringLiteral("Landscape"), int(QPageLayout::Landscape));
    pageForm->addRow(QStringLiteral("Paper"), cboPageSize);
    pageForm->addRow(QStringLiteral("Orientation"), cboOrientation);
    const char *margins[] = {"Left margin", "Top margin", "Right margin", "Bottom margin"};
    const char *marginNames[] = {
        "spnMarginLeft", "spnMarginTop", "spnMarginRight", "spnMarginBottom"};
    for (int m = 0; m < 4; ++m) {
        // Margins are limited to 0 to 200 points.
        spnMargin[m] = pointBox(marginNames[m], 200);
        pageForm->addRow(QLatin1String(margins[m]), spnMargin[m]);
        // Any change to a margin, the paper or the orientation stores the whole page set-up again.
        connect(
            spnMargin[m], &QDoubleSpinBox::valueChanged, this, &frmReportModify::storePageSetup);
    }
    connect(cboPageSize, &QComboBox::currentIndexChanged, this, &frmReportModify::storePageSetup);
    connect(
        cboOrientation, &QComboBox::currentIndexChanged, this, &frmReportModify::storePageSetup);
    tools->addItem(page, QStringLiteral("Page set-up"));

    // Data source of a user's own report.
    auto *source = new QWidget;
    auto *sourceLayout = new QVBoxLayout(source);
    treDataSource = new QTreeWidget;
    treDataSource->setObjectName(QStringLiteral("treDataSource"));
    treDataSource->setHeaderLabel(QStringLiteral("Tables and columns"));
    // Tables and columns are shown in words; each item keeps its name for the query.
    for (const QString &table : LayoutEditing::dataSourceTables()) {
        auto *item =
            new QTreeWidgetItem(treDataSource, {LayoutEditing::dataSourceTableCaption(table)});
        // The tree shows captions, while UserRole keeps the table name that applyDataSource reads.
        item->setData(0, Qt::UserRole, table);
        // The columns are read from the database once, when the panel is built.
        for (const QString &column : LayoutEditing::dataSourceColumns(gcnMain.db(), table)) {
            auto *child = new QTreeWidgetItem(item, {columnCaptionFor(column)});
            child->setData(0, Qt::UserRole, column);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    auto *apply = new QPushButton(QStringLiteral("Use the ticked columns"));
    apply->setObjectName(QStringLiteral("cmdApplyDataSource"));
    connect(apply, &QPushButton::clicked, this, &frmReportModify::applyDataSource);
    lblQuery = new QLabel;
    lblQuery->setWordWrap(true);
    lblQuery->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *sourceHelp = new QLabel(
        QStringLiteral("Tick the columns the report reads; the tables are joined on their keys."));
    sourceHelp->setWordWrap(true);
    sourceLayout->addWidget(sourceHelp);
    sourceLayout->addWidget(treDataSource, 1);
    sourceLayout->addWidget(apply);
    sourceLayout->addWidget(lblQuery);
    const int sourcePage = tools->addItem(source, QStringLiteral("Data source"));
    // Only a user's own report reads a data source of its own.
    tools->setItemEnabled(sourcePage, m_design.kind() == ReportDesign::Kind::NewReport);
    // A new report starts with what it reads.
    if (m_design.mode() == ReportDesign::Mode::New)
        tools->setCurrentIndex(sourcePage);
    // The panel is as wide as its widest page needs: a page's texts and buttons are never cut.
    int widest = 0;
    // The widest sizeHint among the pages.
    for (int index = 0; index < tools->count(); ++index)
        widest = qMax(widest, tools->widget(index)->sizeHint().width());
    // Adds the frame on both sides and a scroll bar's width, so a page that scrolls still fits.
    tools->setMinimumWidth(widest + 2 * tools->frameWidth() +
                           tools->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return tools;
}

QWidget *frmReportModify::makePropertyPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("Properties"));
    panel->setObjectName(QStringLiteral("fraProperties"));
    keepEnterInFields(panel);
    auto *form = new QFormLayout(panel);
    lblSelection = new QLabel;
    lblSelection->setObjectName(QStringLiteral("lblSelection"));
    lblSelection->setWordWrap(true);
    txtName = new QLineEdit;
    txtName->setObjectName(QStringLiteral("txtName"));
    txtText = new QLineEdit;
    txtText->setObjectName(QStringLiteral("txtText"));
    cboField = new QComboBox;
    cboField->setObjectName(QStringLiteral("cboField"));
    cboField->setEditable(true);
    cboFormat = new QComboBox;
    cboFormat->setObjectName(QStringLiteral("cboFormat"));
    cboFormat->setEditable(true);
    // The empty first item means no format.
    cboFormat->addItems({QString(),
                         QStringLiteral("money"),
                         QStringLiteral("number:0"),
                         QStringLiteral("number:2"),
                         QStringLiteral("date:MM/dd/yyyy")});
    cboAlign = new QComboBox;
    // The items keep horizontal alignment flags only; loadProperties finds them after masking an
    // object's alignment.
    cboAlign->addItem(QStringLiteral("Left"), int(Qt::AlignLeft));
    cboAlign->addItem(QStringLiteral("Centre"), int(Qt::AlignHCenter));
    cboAlign->addItem(QStringLiteral("Right"), int(Qt::AlignRight));
    spnX = pointBox("spnX");
    spnY = pointBox("spnY");
    spnWidth = pointBox("spnWidth");
    spnHeight = pointBox("spnHeight");
    cboFont = new QFontComboBox;
    spnFontSize = new QDoubleSpinBox;
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    // Font sizes run from 4 to 72 points, in steps the box shows to one decimal.
    spnFontSize->setRange(4, 72);
    spnFontSize->setDecimals(1);
    guardSpinBox(spnFontSize);
    chkBold = new QCheckBox(QStringLiteral("Bold"));
    chkItalic = new QCheckBox(QStringLiteral("Italic"));
    chkGrow = new QCheckBox(QStringLiteral("Grows with its text"));
    spnBandHeight = pointBox("spnBandHeight");
    form->addRow(lblSelection);
    form->addRow(QStringLiteral("Name"), txtName);
    form->addRow(QStringLiteral("Text"), txtText);
    form->addRow(QStringLiteral("Field"), cboField);
    form->addRow(QStringLiteral("Format"), cboFormat);
    form->addRow(QStringLiteral("Align"), cboAlign);
    form->addRow(QStringLiteral("Left"), spnX);
    form->addRow(QStringLiteral("Top"), spnY);
    form->addRow(QStringLiteral("Width"), spnWidth);
    form->addRow(QStringLiteral("Height"), spnHeight);
    form->addRow(QStringLiteral("Font"), cboFont);
    form->addRow(QStringLiteral("Size"), spnFontSize);
    auto *style = new QHBoxLayout;
    style->addWidget(chkBold);
    style->addWidget(chkItalic);
    form->addRow(style);
    form->addRow(chkGrow);
    form->addRow(QStringLiteral("Band height"), spnBandHeight);

    // One handler serves every field that is not a place or size; storeProperties rewrites them
    // all together.
    auto store = [this] {
        storeProperties();
    };
    for (QLineEdit *edit : {txtName, txtText})
        connect(edit, &QLineEdit::textEdited, this, store);
    for (QComboBox *box : {cboField, cboFormat})
        connect(box, &QComboBox::currentTextChanged, this, store);
    connect(cboAlign, &QComboBox::currentIndexChanged, this, store);
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, store);
    using LayoutEditing::Measure;
    const std::pair<QDoubleSpinBox *, Measure> places[] = {{spnX, Measure::Left},
                                                           {spnY, Measure::Top},
                                                           {spnWidth, Measure::Width},
                                                           {spnHeight, Measure::Height}};
    for (const auto &[box, measure] : places)
        watchPlaceBox(box, measure);
    // The band height has its own handler because it must report the objects a new height leaves
    // outside.
    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this, &frmReportModify::storeBandHeight);
    connect(cboFont, &QFontComboBox::currentFontChanged, this, store);
    for (QCheckBox *box : {chkBold, chkItalic, chkGrow})
        connect(box, &QCheckBox::toggled, this, store);
    return panel;
}

void frmReportModify::loadProperties()
{
    // Every box set below would otherwise call a store… method and write back into the object
    // being read.
    m_loading = true;
    const ReportLayout &layout = m_design.report().layout();
    const int band = CRDesignerCtrl1->selectedBand();
    const int object = CRDesignerCtrl1->selectedObject();
    const bool hasObject = band >= 0 && object >= 0;
    for (QWidget *w : std::initializer_list<QWidget *>{txtName,
                                                       txtText,
                                                       cboField,
                                                       cboFormat,
                                                       cboAlign,
                                                       spnX,
                                                       spnY,
                                                       spnWidth,
                                                       spnHeight,
                                                       cboFont,
                                                       spnFontSize,
                                                       chkBold,
                                                       chkItalic,
                                                       chkGrow})
        w->setEnabled(hasObject);
    // The band height box is enabled whenever a band is selected, with or without an object.
    spnBandHeight->setEnabled(band >= 0);
    if (band >= 0)
        spnBandHeight->setValue(layout.bands[band].height);
    if (!hasObject) {
        // With no object, the caption names the selected band, or says nothing is selected, and
        // the object boxes are left holding their old values while disabled.
        lblSelection->setText(band >= 0 ? LayoutEditing::bandCaption(layout.bands[band])
                                        : QStringLiteral("Nothing selected"));
        m_loading = false;
        return;
    }
    const ReportObject &o = layout.bands[band].objects[object];
    txtName->setText(o.name);
    txtText->setText(o.text);
    cboField->setCurrentText(o.field);
    cboFormat->setCurrentText(o.format);
    // Only the horizontal part is looked up; an alignment not in the combo shows as its first
    // item, Left.
    cboAlign->setCurrentIndex(
        std::max(0, cboAlign->findData(int(o.align & Qt::AlignHorizontal_Mask))));
    // Also fills the selection caption with the object's kind, its band and, when it lies outside,
    // where it stands.
    loadGeometry();
    cboFont->setCurrentFont(QFont(o.font.family));
    spnFontSize->setValue(o.font.size);
    chkBold->setChecked(o.font.bold);
    chkItalic->setChecked(o.font.italic);
    chkGrow->setChecked(o.grow);
    m_loading = false;
}

// The selected object's place and size, each in its box with what the object can be given there,
// and the selection's caption, which says where an object outside its page or band stands.
void frmReportModify::loadGeometry()
{
    const int band = CRDesignerCtrl1->selectedBand();
    const int object = CRDesignerCtrl1->selectedObject();
    // Cleared on every reload, so an editingFinished after a value already stored does not store
    // it again.
    m_typedPlace = nullptr;
    if (band < 0 || object < 0)
        return;
    // std::exchange keeps the caller's flag: called from loadProperties it stays true, and called
    // from showLayoutChange it is true only while the boxes are refilled, so setRange and setValue
    // store nothing.
    const bool loading = std::exchange(m_loading, true);
    const ReportLayout &layout = m_design.report().layout();
    const ReportObject &o = layout.bands[band].objects[object];
    const QString outside = LayoutEditing::outsideText(layout, band, object);
    lblSelection->setText(QStringLiteral("%1 in %2")
                              .arg(LayoutEditing::objectCaption(o.type),
                                   LayoutEditing::bandCaption(layout.bands[band])) +
                          (outside.isEmpty() ? QString() : QStringLiteral("\n") + outside));
    const LayoutEditing::ObjectSpans spans = LayoutEditing::objectSpans(layout, band, object);
    showSpan(spnX, spans.x, o.x);
    showSpan(spnY, spans.y, o.y);
    showSpan(spnWidth, spans.width, o.width);
    showSpan(spnHeight, spans.height, o.height);
    m_loading = loading;
}

// A place box stores each number it takes, by a step or typed and left. A number typed that
// equals what the box shows is stored too: for an object outside its page the box shows the
// nearer end of what the object can be given, and that number typed moves the object there.
void frmReportModify::watchPlaceBox(QDoubleSpinBox *box, LayoutEditing::Measure measure)
{
    // The spin box's own line edit reports typing, which marks this box as typed.
    connect(box->findChild<QLineEdit *>(), &QLineEdit::textEdited, this, [this, box] {
        m_typedPlace = box;
    });
    // Steps and typed numbers that change the value are stored right away.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, measure](double value) {
        storePlace(measure, value);
    });
    // Typing the number already shown changes no value, so nothing else stores it. For an object
    // at x = −5 whose box shows 0, typing 0 and leaving stores 0 and moves the object.
    connect(box, &QAbstractSpinBox::editingFinished, this, [this, box, measure] {
        if (m_typedPlace == box)
            storePlace(measure, box->value());
    });
}

// Only the measure given changes: an object outside its page stays where it stands until one of
// its own boxes moves it.
void frmReportModify::storePlace(LayoutEditing::Measure measure, double value)
{
    const int band = CRDesignerCtrl1->selectedBand();
    const int object = CRDesignerCtrl1->selectedObject();
    // Nothing is stored while boxes are being filled or without a selected object.
    if (m_loading || band < 0 || object < 0)
        return;
    LayoutEditing::setObjectMeasure(m_design.report().layout(), band, object, measure, value);
    // Reloads the boxes, because a new place or size changes what the other measures can take.
    showLayoutChange();
}

void frmReportModify::storeProperties()
{
    const int band = CRDesignerCtrl1->selectedBand();
    const int object = CRDesignerCtrl1->selectedObject();
    // Nothing is written while boxes are being filled, or when no object is selected.
    if (m_loading || band < 0 || object < 0)
        return;
    ReportObject &o = m_design.report().layout().bands[band].objects[object];
    o.name = txtName->text();
    o.text = txtText->text();
    // Field and format are stored trimmed, so spaces around a typed name are dropped.
    o.field = cboField->currentText().trimmed();
    o.format = cboFormat->currentText().trimmed();
    // Replaces the whole alignment with the combo's horizontal flag; the view adds vertical
    // centring when it draws.
    o.align = Qt::Alignment(cboAlign->currentData().toInt());
    o.font.family = cboFont->currentFont().family();
    o.font.size = spnFontSize->value();
    o.font.bold = chkBold->isChecked();
    o.font.italic = chkItalic->isChecked();
    o.grow = chkGrow->isChecked();
    // Only a repaint is needed, since none of these change the object's place.
    CRDesignerCtrl1->update();
}

void frmReportModify::storeBandHeight(double height)
{
    const int band = CRDesignerCtrl1->selectedBand();
    if (m_loading || band < 0)
        return;
    ReportLayout &layout = m_design.report().layout();
    // Taken before the change, so that only objects newly left outside are reported.
    const QList<LayoutEditing::ObjectAt> outside = LayoutEditing::objectsOutside(layout);
    layout.bands[band].height = height;
    showLayoutChange();
    tellObjectsLeftOutside(outside);
}

// A new place, size, band height or page changes what the selected object can be given.
void frmReportModify::showLayoutChange()
{
    loadGeometry();
    // The view is resized to its new sizeHint, because a band height or page change alters its
    // extent.
    CRDesignerCtrl1->updateGeometry();
    CRDesignerCtrl1->adjustSize();
    CRDesignerCtrl1->update();
}

// A change of the page or of a band's height moves no object: it says which objects it left
// outside (`before`: those outside before it).
void frmReportModify::tellObjectsLeftOutside(const QList<LayoutEditing::ObjectAt> &before)
{
    const QString message = LayoutEditing::leftOutsideMessage(m_design.report().layout(), before);
    // An empty message means no object was newly left outside, and nothing is shown.
    if (!message.isEmpty())
        prompter().inform(message, Prompter::Icon::Information);
}

void frmReportModify::loadPageSetup()
{
    // Setting the boxes would otherwise call storePageSetup and write them straight back.
    m_loading = true;
    const ReportLayout &layout = m_design.report().layout();
    // A page size or orientation not in the combo shows its first item.
    cboPageSize->setCurrentIndex(std::max(0, cboPageSize->findData(int(layout.pageSize))));
    cboOrientation->setCurrentIndex(std::max(0, cboOrientation->findData(int(layout.orientation))));
    const double margins[] = {layout.margins.left(),
                              layout.margins.top(),
                              layout.margins.right(),
                              layout.margins.bottom()};
    for (int m = 0; m < 4; ++m)
        spnMargin[m]->setValue(margins[m]);
    m_loading = false;
}

void frmReportModify::storePageSetup()
{
    if (m_loading)
        return;
    ReportLayout &layout = m_design.report().layout();
    // Taken before the change, like storeBandHeight, for tellObjectsLeftOutside.
    const QList<LayoutEditing::ObjectAt> outside = LayoutEditing::objectsOutside(layout);
    layout.pageSize = QPageSize::PageSizeId(cboPageSize->currentData().toInt());
    layout.orientation = QPageLayout::Orientation(cboOrientation->currentData().toInt());
    layout.margins = QMarginsF(
        spnMargin[0]->value(), spnMargin[1]->value(), spnMargin[2]->value(), spnMargin[3]->value());
    showLayoutChange();
    tellObjectsLeftOutside(outside);
}

void frmReportModify::refreshFieldLists()
{
    const QStringList columns = m_design.report().rows().columns();
    for (QComboBox *box : {cboField, cboGroupField}) {
        const QString current = box->currentText();
        // Without blocking, clear and addItems would fire currentTextChanged, and storeProperties
        // would write an empty field into the selected object.
        box->blockSignals(true);
        box->clear();
        box->addItems(columns);
        // The current text is kept even when it is not among the new columns.
        box->setCurrentText(current);
        box->blockSignals(false);
    }
    // Shows the layout's stored query beneath the data source tree.
    lblQuery->setText(m_design.report().layout().query);
}

void frmReportModify::addObject(int type)
{
    ReportLayout &layout = m_design.report().layout();
    int band = CRDesignerCtrl1->selectedBand();
    // With no band selected, the object goes to the first Detail band; a layout without one gets
    // nothing.
    if (band < 0) {
        const auto detail =
            std::find_if(layout.bands.begin(), layout.bands.end(), [](const ReportBand &b) {
                return b.kind == ReportBand::Kind::Detail;
            });
        if (detail == layout.bands.end())
            return;
        band = int(detail - layout.bands.begin());
    }
    // Each button passes a type taken from kObjectKinds, so the search finds an entry.
    const auto kind = std::find_if(std::begin(kObjectKinds),
                                   std::end(kObjectKinds),
                                   [&](const ObjectKind &k) { return int(k.type) == type; });
    ReportObject o;
    o.type = kind->type;
    o.width = kind->width;
    o.height = kind->height;
    // A new object starts with the layout's own font.
    o.font = layout.font;
    if (o.type == Type::Text)
        o.text = QStringLiteral("Text");
    if (o.type == Type::PageNumber)
        o.text = QStringLiteral("Page {page} of {pages}");
    if (o.type == Type::Field || o.type == Type::Sum) {
        // The field chosen last, else the first column of the sample rows.
        o.field = cboField->currentText().trimmed();
        if (o.field.isEmpty())
            o.field = m_design.report().rows().columns().value(0);
    }
    const int object = LayoutEditing::addObject(layout, band, o);
    CRDesignerCtrl1->adjustSize();
    // Selecting the new object emits selectionChanged, so its properties show at once.
    CRDesignerCtrl1->select(band, object);
}

void frmReportModify::deleteSelected()
{
    const int band = CRDesignerCtrl1->selectedBand();
    const int object = CRDesignerCtrl1->selectedObject();
    if (band < 0 || object < 0)
        return;
    LayoutEditing::removeObject(m_design.report().layout(), band, object);
    // The band stays selected after its object is removed.
    CRDesignerCtrl1->select(band, -1);
}

void frmReportModify::applyDataSource()
{
    QList<LayoutEditing::DataSourceColumn> picked;
    // Collects the ticked columns in tree order, each with its table's name.
    for (int t = 0; t < treDataSource->topLevelItemCount(); ++t) {
        const QTreeWidgetItem *table = treDataSource->topLevelItem(t);
        for (int c = 0; c < table->childCount(); ++c)
            if (table->child(c)->checkState(0) == Qt::Checked)
                picked << LayoutEditing::DataSourceColumn{
                    table->data(0, Qt::UserRole).toString(),
                    table->child(c)->data(0, Qt::UserRole).toString()};
    }
    auto query = LayoutEditing::dataSourceQuery(gcnMain.db(), picked);
    // When no query can be built, the error is reported and the layout keeps its old query.
    if (!query) {
        reportError("applyDataSource", query.error());
        return;
    }
    m_design.report().layout().query = query.value();
    // A failed read is reported, but the field lists are still refreshed from whatever rows the
    // design now holds.
    if (Status read = m_design.loadSampleRows(); !read)
        reportError("applyDataSource", read.error());
    refreshFieldLists();
}

void frmReportModify::showPreview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each preview gets a new document built from the report as it stands now.
    CRViewerReport->viewReport(std::make_unique<ReportDocument>(m_design.report()));
    CRViewerReport->setZoom(100);
    QApplication::restoreOverrideCursor();
}

void frmReportModify::cmdUpdate_Click()
{
    saveDesign();
}

bool frmReportModify::saveDesign()
{
    // checkSave decides whether the save is refused, needs a file name first or can write at once.
    switch (m_design.checkSave()) {
    case ReportDesign::SaveStep::Refused:
        return false;
    case ReportDesign::SaveStep::AskName:
        return m_design.write(askFileName());
    case ReportDesign::SaveStep::Write:
        break;
    }
    return m_design.write();
}

// Asks until a name is given that can be saved; Cancel counts as a blank answer.
QString frmReportModify::askFileName()
{
    for (;;) {
        const QString typed =
            prompter().askText(kNamePrompt, QString(), kTitle).value_or(QString());
        const ReportNameCheck check = m_design.checkName(typed);
        // A refusal is shown, and the loop continues only when it leaves no usable file name.
        if (!check.refusal.isEmpty())
            prompter().inform(check.refusal, Prompter::Icon::Warning, kTitle);
        if (check.fileName.isEmpty())
            continue;
        // An answer other than Yes to replacing an existing file asks for a name again.
        if (!check.replaceQuestion.isEmpty() &&
            prompter().ask(check.replaceQuestion,
                           Prompter::Icon::Question,
                           Prompter::Buttons::YesNoDefaultNo,
                           kTitle,
                           Prompter::Answer::No) != Prompter::Answer::Yes)
            continue;
        return check.fileName;
    }
}

// Only a report with changes asks; a save that fails keeps the window open with the report, so
// that nothing is lost.
bool frmReportModify::closeDesign()
{
    // A design without changes closes without a question.
    if (!m_design.hasChanges()) {
        m_design.close();
        return true;
    }
    const auto answer = prompter().ask(ReportDesign::closeQuestion(),
                                       Prompter::Icon::Warning,
                                       Prompter::Buttons::YesNoCancel,
                                       kTitle,
                                       Prompter::Answer::Yes);
    // Cancel keeps the window open; No closes without saving.
    if (answer == Prompter::Answer::Cancel)
        return false;
    if (answer == Prompter::Answer::Yes && !saveDesign())
        return false;
    m_design.close();
    return true;
}

void frmReportModify::cmdExit_Click()
{
    // Goes through closeEvent, so the save question is asked.
    close();
}

void frmReportModify::reject()
{
    // Escape also comes through reject, so it gets the same save question as the Return button.
    close();
}

void frmReportModify::closeEvent(QCloseEvent *event)
{
    // Once the design is closed, a further close event passes without asking again.
    if (!m_closed && !closeDesign()) {
        event->ignore();
        return;
    }
    m_closed = true;
    // QDialog::reject ends exec with Rejected.
    QDialog::reject();
    event->accept();
}

void frmReportModify::CreateNewReport(QWidget *parent)
{
    // Runs modally, parented to the active window when no parent is given.
    frmReportModify window(ReportDesign::createNew(),
                           parent ? parent : QApplication::activeWindow());
    window.exec();
}

void frmReportModify::ShowReport(const QString &folder, const QString &fileName, QWidget *parent)
{
    // The folder is turned into '/' separators before the design is opened.
    auto design = ReportDesign::open(QDir::fromNativeSeparators(folder), fileName);
    if (!design) {
        // A design that cannot be opened is reported, and no window is shown.
        reportError("ShowReport", design.error());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status read = design.value().loadSampleRows();
    QApplication::restoreOverrideCursor();
    // Without its sample rows the report is still designed; the preview shows it empty.
    if (!read)
        reportError("ShowReport", read.error());
    frmReportModify window(std::move(design.value()),
                           parent ? parent : QApplication::activeWindow());
    window.exec();
}
