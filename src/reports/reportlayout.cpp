/*
 * Turns a ReportLayout into indented JSON text and back, using small tables that map each enum
 * value to the word stored in the file. Parsing checks things in a fixed order: format marker,
 * version, paper size, margins, groups, sort keys, bands with their objects, and finally band
 * order. The first problem ends the parse with a kReportFileError description. Loading reads the
 * bytes from either a program resource or a size-capped regular file and then parses them; saving
 * writes the serialized text through QSaveFile.
 */
#include "reports/reportlayout.h"

#include "core/safefiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QSaveFile>

namespace {

// Written into every file and required on reading, so JSON from any other source is refused.
constexpr const char *kFormatName = "harvenlode-report";

// Pairs an enum value with the word that stands for it in the file.
template <typename E> struct Name
{
    E value;
    const char *text;
};

const Name<ReportObject::Type> kObjectTypes[] = {
    {ReportObject::Type::Text, "text"},
    {ReportObject::Type::Field, "field"},
    {ReportObject::Type::Sum, "sum"},
    {ReportObject::Type::Count, "count"},
    {ReportObject::Type::PageNumber, "pageNumber"},
    {ReportObject::Type::Formula, "formula"},
    {ReportObject::Type::Line, "line"},
    {ReportObject::Type::Box, "box"},
};
const Name<ReportBand::Kind> kBandKinds[] = {
    {ReportBand::Kind::ReportHeader, "reportHeader"},
    {ReportBand::Kind::PageHeader, "pageHeader"},
    {ReportBand::Kind::GroupHeader, "groupHeader"},
    {ReportBand::Kind::Detail, "detail"},
    {ReportBand::Kind::GroupFooter, "groupFooter"},
    {ReportBand::Kind::ReportFooter, "reportFooter"},
    {ReportBand::Kind::PageFooter, "pageFooter"},
};
const Name<QPageSize::PageSizeId> kPageSizes[] = {
    {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}, {QPageSize::A4, "A4"}};
const Name<Qt::Alignment> kAlignments[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}};

// A value missing from the table is written as the first entry's word: a page size such as
// QPageSize::A3 is saved as "Letter".
template <typename E, size_t N> const char *nameOf(const Name<E> (&names)[N], E value)
{
    for (const auto &n : names) {
        if (n.value == value)
            return n.text;
    }
    return names[0].text;
}

// Matching is exact and case-sensitive, so "Left" or "a4" are not accepted.
template <typename E, size_t N>
std::optional<E> valueOf(const Name<E> (&names)[N], const QString &text)
{
    for (const auto &n : names) {
        if (text == QLatin1String(n.text))
            return n.value;
    }
    return std::nullopt;
}

SqlError layoutError(const QString &what)
{
    return SqlError{
        kReportFileError, QStringLiteral("The report file cannot be used: %1").arg(what), {}};
}

QJsonObject fontJson(const ReportFont &f)
{
    QJsonObject o{{"family", f.family}, {"size", f.size}};
    if (f.bold)
        o["bold"] = true;
    if (f.italic)
        o["italic"] = true;
    return o;
}

// A non-object keeps the whole fallback font; otherwise family and size fall back one by one, but
// bold and italic default to false, not to the fallback's values.
ReportFont fontOf(const QJsonValue &v, const ReportFont &fallback)
{
    if (!v.isObject())
        return fallback;
    const QJsonObject o = v.toObject();
    ReportFont f;
    f.family = o.value("family").toString(fallback.family);
    f.size = o.value("size").toDouble(fallback.size);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    return f;
}

// Values at their defaults are left out (empty texts, left alignment, no grow, the layout's font),
// and objectOf fills the same defaults back in, so an omitted key reads back unchanged.
QJsonObject objectJson(const ReportObject &o, const ReportFont &layoutFont)
{
    QJsonObject j{{"type", nameOf(kObjectTypes, o.type)},
                  {"x", o.x},
                  {"y", o.y},
                  {"width", o.width},
                  {"height", o.height}};
    if (!o.name.isEmpty())
        j["name"] = o.name;
    if (!o.text.isEmpty())
        j["text"] = o.text;
    if (!o.field.isEmpty())
        j["field"] = o.field;
    if (!o.format.isEmpty())
        j["format"] = o.format;
    // Alignment is compared as a whole flag value: AlignLeft | AlignTop differs from AlignLeft,
    // matches no table entry and is written as "left".
    if (o.align != Qt::AlignLeft)
        j["align"] = nameOf(kAlignments, Qt::Alignment(o.align));
    if (o.grow)
        j["grow"] = true;
    if (!(o.font == layoutFont))
        j["font"] = fontJson(o.font);
    if (o.type == ReportObject::Type::Line || o.type == ReportObject::Type::Box)
        j["lineWidth"] = o.lineWidth;
    return j;
}

Result<ReportObject> objectOf(const QJsonObject &j, const ReportFont &layoutFont)
{
    const auto type = valueOf(kObjectTypes, j.value("type").toString());
    if (!type)
        return layoutError(
            QStringLiteral("an object of unknown type \"%1\"").arg(j.value("type").toString()));
    ReportObject o;
    o.type = *type;
    o.name = j.value("name").toString();
    o.x = j.value("x").toDouble();
    o.y = j.value("y").toDouble();
    o.width = j.value("width").toDouble();
    o.height = j.value("height").toDouble();
    o.text = j.value("text").toString();
    o.field = j.value("field").toString();
    o.format = j.value("format").toString();
    // A missing alignment reads as left, but an unknown word makes the whole layout fail.
    const auto align = valueOf(kAlignments, j.value("align").toString(QStringLiteral("left")));
    if (!align)
        return layoutError(QStringLiteral("an unknown alignment"));
    o.align = *align;
    o.grow = j.value("grow").toBool();
    // Needs the layout font already parsed: an object without its own font takes the layout's.
    o.font = fontOf(j.value("font"), layoutFont);
    // Every object type gets 0.75 when the key is absent, though only Line and Box write it.
    o.lineWidth = j.value("lineWidth").toDouble(0.75);
    // Negative sizes, and Field or Sum objects without a column, are refused; an unnamed object
    // shows an empty name in the message.
    if (o.width < 0 || o.height < 0 ||
        ((o.type == ReportObject::Type::Field || o.type == ReportObject::Type::Sum) &&
         o.field.isEmpty()))
        return layoutError(QStringLiteral("the object \"%1\" is incomplete").arg(o.name));
    return o;
}

// Bands must follow the kinds' order; group bands name a declared group, headers outermost
// first and footers innermost first.
bool bandsInOrder(const ReportLayout &layout)
{
    // Rank is the kind's position times 1000 plus a level offset. With 2 groups, group headers
    // rank 2001 (level 1) and 2002 (level 2), while group footers rank 4000 (level 2) and 4001
    // (level 1), so the innermost footer comes first.
    auto rank = [](const ReportBand &b, int groups) {
        const int kind = int(b.kind) * 1000;
        if (b.kind == ReportBand::Kind::GroupHeader)
            return kind + b.level;
        if (b.kind == ReportBand::Kind::GroupFooter)
            return kind + groups - b.level;
        return kind;
    };
    const int groups = int(layout.groups.size());
    int last = -1;
    for (const ReportBand &b : layout.bands) {
        const bool groupBand =
            b.kind == ReportBand::Kind::GroupHeader || b.kind == ReportBand::Kind::GroupFooter;
        // Group bands need a level from 1 to the number of groups, so any group band fails in a
        // layout with no groups; other bands' levels are not checked.
        if (groupBand && (b.level < 1 || b.level > groups))
            return false;
        const int r = rank(b, groups);
        // Ranks must strictly increase, so two bands of the same kind and level, such as two
        // detail bands, are refused.
        if (r <= last || b.height < 0)
            return false;
        last = r;
    }
    return true;
}

} // namespace

QPageLayout ReportLayout::pageLayout() const
{
    // The margins are taken as points, as every size in the layout is.
    return QPageLayout(QPageSize(pageSize), orientation, margins, QPageLayout::Point);
}

QByteArray serializeReportLayout(const ReportLayout &layout)
{
    QJsonArray groups;
    for (const ReportGroup &g : layout.groups)
        groups.append(QJsonObject{{"field", g.field}, {"pageBreak", g.pageBreak}});
    QJsonArray sort;
    for (const ReportSort &k : layout.sort)
        sort.append(QJsonObject{{"field", k.field}, {"descending", k.descending}});
    QJsonArray bands;
    for (const ReportBand &b : layout.bands) {
        QJsonArray objects;
        for (const ReportObject &o : b.objects)
            objects.append(objectJson(o, layout.font));
        QJsonObject band{
            {"kind", nameOf(kBandKinds, b.kind)}, {"height", b.height}, {"objects", objects}};
        // The level key is written only when it is non-zero; reading a band without it gives 0.
        if (b.level)
            band["level"] = b.level;
        bands.append(band);
    }
    QJsonObject root{
        {"format", kFormatName},
        {"version", ReportLayout::kVersion},
        {"name", layout.name},
        {"page",
         QJsonObject{{"size", nameOf(kPageSizes, layout.pageSize)},
                     {"orientation",
                      layout.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
                     {"margins",
                      QJsonArray{layout.margins.left(),
                                 layout.margins.top(),
                                 layout.margins.right(),
                                 layout.margins.bottom()}}}},
        {"font", fontJson(layout.font)},
        {"query", layout.query},
        {"groups", groups},
        {"bands", bands},
    };
    // Sort is left out when empty; reading a file without it leaves the layout's sort list empty.
    if (!sort.isEmpty())
        root.insert(QStringLiteral("sort"), sort);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<ReportLayout> parseReportLayout(const QByteArray &text)
{
    // Whitespace-only text is reported as an empty file, before the JSON parser can give a vaguer
    // error.
    if (text.trimmed().isEmpty())
        return layoutError(QStringLiteral("the file is empty"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return layoutError(
            QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    // A top-level array gives an empty object here and is then refused by the format check.
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != QLatin1String(kFormatName))
        return layoutError(QStringLiteral("it is not a report layout of this program"));
    // A missing version reads as 0 and is refused, and so is a version newer than kVersion.
    const int version = root.value("version").toInt(0);
    if (version < 1 || version > ReportLayout::kVersion)
        return layoutError(QStringLiteral("layout version %1 is not known").arg(version));

    ReportLayout layout;
    layout.name = root.value("name").toString();
    const QJsonObject page = root.value("page").toObject();
    // A missing paper size means Letter; an unknown name fails.
    const auto size = valueOf(kPageSizes, page.value("size").toString(QStringLiteral("Letter")));
    if (!size)
        return layoutError(QStringLiteral("an unknown paper size"));
    layout.pageSize = *size;
    // Any orientation other than "landscape", including none, gives portrait.
    layout.orientation = page.value("orientation").toString() == QLatin1String("landscape")
                             ? QPageLayout::Landscape
                             : QPageLayout::Portrait;
    const QJsonArray m = page.value("margins").toArray();
    // Margins are taken only from exactly four numbers; otherwise the default 36 points on each
    // side stay.
    if (m.size() == 4)
        layout.margins =
            QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
    // Paper size in points for the chosen orientation: Letter portrait is 612 by 792, so left and
    // right margins of 306 each (612 in all) are refused.
    const QSizeF paper = layout.pageLayout().fullRect(QPageLayout::Point).size();
    const QMarginsF &mg = layout.margins;
    if (mg.left() < 0 || mg.top() < 0 || mg.right() < 0 || mg.bottom() < 0 ||
        mg.left() + mg.right() >= paper.width() || mg.top() + mg.bottom() >= paper.height())
        return layoutError(QStringLiteral("its margins leave no room on the paper"));
    // The layout font is read before the bands because objectOf uses it as every object's
    // fallback.
    layout.font = fontOf(root.value("font"), ReportFont());
    layout.query = root.value("query").toString();
    // A group entry that is not an object reads with an empty field and fails here.
    for (const QJsonValue &g : root.value("groups").toArray()) {
        const ReportGroup group{g.toObject().value("field").toString(),
                                g.toObject().value("pageBreak").toBool()};
        if (group.field.isEmpty())
            return layoutError(QStringLiteral("a group without a field"));
        layout.groups.append(group);
    }
    for (const QJsonValue &k : root.value("sort").toArray()) {
        const ReportSort key{k.toObject().value("field").toString(),
                             k.toObject().value("descending").toBool()};
        if (key.field.isEmpty())
            return layoutError(QStringLiteral("a sort key without a field"));
        layout.sort.append(key);
    }
    for (const QJsonValue &bv : root.value("bands").toArray()) {
        const QJsonObject bj = bv.toObject();
        const auto kind = valueOf(kBandKinds, bj.value("kind").toString());
        if (!kind)
            return layoutError(
                QStringLiteral("a band of unknown kind \"%1\"").arg(bj.value("kind").toString()));
        ReportBand band;
        band.kind = *kind;
        band.level = bj.value("level").toInt();
        band.height = bj.value("height").toDouble();
        // Objects are read in order, and the first failing object's error is returned as it is.
        for (const QJsonValue &ov : bj.value("objects").toArray()) {
            auto object = objectOf(ov.toObject(), layout.font);
            if (!object)
                return object.error();
            band.objects.append(object.value());
        }
        layout.bands.append(band);
    }
    // A layout needs at least one band.
    if (layout.bands.isEmpty())
        return layoutError(QStringLiteral("it has no bands"));
    if (!bandsInOrder(layout))
        return layoutError(QStringLiteral("its bands are not in order"));
    return layout;
}

namespace {

// A layout built into the program (":/reports/...") is read as it is; a file on disk is looked
// at first, as a link to a device, a pipe or a huge file in a report folder would otherwise fill
// the memory or block the program.
Result<QByteArray> layoutBytes(const QString &path)
{
    // Any path outside the program's resources goes through SafeFiles::readRegularFile with the
    // kLargestReportFile cap and links followed.
    if (!path.startsWith(QLatin1String(":/")))
        return SafeFiles::readRegularFile(path, kLargestReportFile, SafeFiles::Links::Followed);
    QFile built(path);
    // A resource that cannot be opened is reported as kFileNotFound with a description worded to
    // follow "it " in loadReportLayout's message.
    if (!built.open(QIODevice::ReadOnly))
        return SqlError{SafeFiles::kFileNotFound, QStringLiteral("does not exist"), {}};
    return built.readAll();
}

} // namespace

Result<ReportLayout> loadReportLayout(const QString &path)
{
    const auto bytes = layoutBytes(path);
    // The read error's description is placed in the message, giving for example "cannot be opened:
    // it does not exist."
    if (!bytes)
        return SqlError{kReportFileError,
                        QStringLiteral("The report file \"%1\" cannot be opened: it %2.")
                            .arg(path, bytes.error().description),
                        {}};
    auto layout = parseReportLayout(bytes.value());
    if (!layout)
        return SqlError{
            // A parse failure keeps its description and adds the path in parentheses.
            kReportFileError, QStringLiteral("%1 (%2)").arg(layout.error().description, path), {}};
    return layout;
}

Status saveReportLayout(const ReportLayout &layout, const QString &path)
{
    QSaveFile file(path);
    // The first failing step ends the check, since || skips the rest; an unfinished QSaveFile is
    // discarded on destruction, leaving the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(serializeReportLayout(layout)) < 0 ||
        !file.commit())
        return SqlError{kReportFileError,
                        QStringLiteral("The report file \"%1\" cannot be written: %2")
                            .arg(path, file.errorString()),
                        {}};
    return success();
}
