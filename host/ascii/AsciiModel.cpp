// Our own reader and writer of ASCII point files, in the manner of the PLY one: the file's bytes are kept and
// only the colours change, a damaged file is refused with the line and column at fault, and a column the
// reader does not know is never lost.
#include "AsciiModel.h"

#include "AsciiColumnFacts.h"
#include "AsciiLines.h"
#include "DeviceTools.h"
#include "Object.h"
#include "PlyProgress.h"
#include "SurfelCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace {

// Lines between two looks at the progress, and the bytes gathered before a write.
constexpr int progressBlock = 16384;
constexpr std::size_t writeBlock = std::size_t(1) << 20;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

std::string_view trimmed(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return std::string_view(begin, std::size_t(end - begin));
}

// The text of a comment line after its mark; null for any other line.
std::optional<std::string_view> commentText(std::string_view content)
{
    if (content.starts_with("//"))
        return content.substr(2);
    if (content.starts_with('#'))
        return content.substr(1);
    return std::nullopt;
}

// A field as a message shows it: quoted, and cut where it is long.
QString shown(std::string_view field)
{
    constexpr std::size_t longest = 40;
    const QString text = QString::fromUtf8(field.data(), qsizetype(std::min(field.size(), longest)));
    return QStringLiteral("'%1'").arg(field.size() > longest ? text + QStringLiteral("…") : text);
}

// Whether field is a number written with a decimal comma.
bool hasDecimalComma(std::string_view field)
{
    std::string pointed(field);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    double value = 0;
    return pointed != field && AsciiRow::number(pointed, &value);
}

// Why field is no number, for the message of its line and column.
QString notANumber(std::string_view field)
{
    if (field.empty())
        return QStringLiteral("the column is empty");
    return QStringLiteral("%1 is not a number%2")
        .arg(shown(field),
             hasDecimalComma(field) ? QStringLiteral(": decimal commas are not read") : QString());
}

QString columnsText(std::size_t n)
{
    return n == 1 ? QStringLiteral("1 column") : QStringLiteral("%1 columns").arg(n);
}

// A value as a float; one beyond a float's range is infinite.
float toFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    return value > largest    ? std::numeric_limits<float>::infinity()
           : value < -largest ? -std::numeric_limits<float>::infinity()
                              : float(value);
}

unsigned channelOfColor(unsigned argb, int c)
{
    return (argb >> (16 - 8 * c)) & 0xFFu;
}

} // namespace

// What the first reading of a file found: its points' shape, its header and the facts about its columns.
struct AsciiModel::Scan
{
    AsciiRow::Separator separator = AsciiRow::Separator::Blanks;
    std::size_t columns = 0;
    std::uint64_t rows = 0;
    int firstPoint = 0;
    // The header: its line (0 for none), whether it is a comment, its names, where names appended to it go,
    // what parts its last two names and whether they are quoted.
    int headerLine = 0;
    bool headerIsComment = false;
    std::vector<std::string> names;
    std::size_t headerEnd = 0;
    std::string headerSeparator;
    bool headerQuoted = false;
    std::optional<AsciiColumnFacts> facts;

    bool read(const char* bytes, std::size_t length, QString* error, PlyProgress& report);
    void takeHeader(const AsciiRow& row, const char* bytes, int line, bool comment);
};

void AsciiModel::Scan::takeHeader(const AsciiRow& row, const char* bytes, int line, bool comment)
{
    headerLine = line;
    headerIsComment = comment;
    names.clear();
    for (std::string_view field : row.fields())
        names.push_back(AsciiColumns::nameOf(field));
    const std::string_view last = row[row.size() - 1];
    headerEnd = std::size_t(last.data() + last.size() - bytes);
    headerSeparator = std::string(row.between(row.size() - 1));
    headerQuoted = last.starts_with('"');
}

bool AsciiModel::Scan::read(const char* bytes, std::size_t length, QString* error, PlyProgress& report)
{
    AsciiLines lines(bytes, length);
    AsciiRow row;
    std::vector<double> values;
    // The count in force: its line, its text and value, and the points read since.
    int countLine = 0;
    std::string_view countText;
    std::uint64_t counted = 0, since = 0;
    const auto countAgrees = [&] {
        return countLine == 0 || since == counted ||
               fail(error, QStringLiteral("line %1: a count of %2 points, but %3 follow it")
                               .arg(countLine)
                               .arg(QString::fromLatin1(countText.data(), qsizetype(countText.size())))
                               .arg(since));
    };
    while (!lines.atEnd()) {
        if (!lines.next(error))
            return false;
        const int line = lines.number();
        if (line % progressBlock == 0)
            report.reach(lines.offset());
        const std::string_view text = lines.text();
        const std::string_view content = trimmed(text);
        if (content.empty())
            continue;
        if (const std::optional<std::string_view> comment = commentText(content)) {
            // A comment of names before the first point may be the header; a header of names alone wins.
            if (rows == 0 && (headerLine == 0 || headerIsComment)) {
                row.split(*comment, AsciiRow::separatorOf(*comment));
                std::vector<std::string> named;
                for (std::string_view field : row.fields())
                    named.push_back(AsciiColumns::nameOf(field));
                if (AsciiColumns::namesPosition(named))
                    takeHeader(row, bytes, line, true);
            }
            continue;
        }
        row.split(text, rows > 0 ? separator : AsciiRow::separatorOf(text));
        if (row.size() == 1 && AsciiRow::isWhole(row[0])) {
            if (!countAgrees())
                return false;
            countLine = line;
            countText = row[0];
            since = 0;
            if (std::from_chars(countText.data(), countText.data() + countText.size(), counted).ec !=
                std::errc())
                counted = std::numeric_limits<std::uint64_t>::max();
            continue;
        }
        values.resize(row.size());
        std::size_t bad = row.size(), numbers = 0;
        for (std::size_t i = 0; i < row.size() && (rows == 0 || bad == row.size()); ++i) {
            if (AsciiRow::number(row[i], &values[i]))
                ++numbers;
            else if (bad == row.size())
                bad = i;
        }
        if (rows == 0 && numbers == 0) {
            if (headerLine > 0 && !headerIsComment)
                return fail(error, QStringLiteral("line %1: a second header line (the first is line %2)")
                                       .arg(line)
                                       .arg(headerLine));
            takeHeader(row, bytes, line, false);
            if (!AsciiColumns::namesPosition(names)) {
                // Numbers written with decimal commas are no header either.
                if (hasDecimalComma(row[0]))
                    return fail(error,
                                QStringLiteral("line %1, column 1: %2").arg(line).arg(notANumber(row[0])));
                return fail(
                    error,
                    QStringLiteral("line %1: neither a point nor a header that names X, Y and Z").arg(line));
            }
            continue;
        }
        if (bad < row.size())
            return fail(
                error,
                QStringLiteral("line %1, column %2: %3").arg(line).arg(bad + 1).arg(notANumber(row[bad])));
        if (rows == 0) {
            if (row.size() < 3)
                return fail(error, QStringLiteral("line %1: %2; a point takes x y z at least")
                                       .arg(line)
                                       .arg(columnsText(row.size())));
            separator = AsciiRow::separatorOf(text);
            columns = row.size();
            firstPoint = line;
            facts.emplace(columns);
        } else if (row.size() != columns) {
            return fail(error, QStringLiteral("line %1: %2, where the first point (line %3) has %4")
                                   .arg(line)
                                   .arg(columnsText(row.size()))
                                   .arg(firstPoint)
                                   .arg(columns));
        }
        if (countLine > 0 && ++since > counted)
            return fail(error, QStringLiteral("line %1: a point beyond the count of %2 on line %3")
                                   .arg(line)
                                   .arg(QString::fromLatin1(countText.data(), qsizetype(countText.size())))
                                   .arg(countLine));
        facts->add(row.fields(), values.data(), line);
        ++rows;
    }
    if (!countAgrees())
        return false;
    if (rows == 0)
        return fail(error, QStringLiteral("line %1: the file ends without a point").arg(lines.number() + 1));
    // Lines are fewer than 2^31, so the points fit an object.
    return true;
}

const QStringList& AsciiModel::suffixes()
{
    static const QStringList list = {QStringLiteral("xyz"), QStringLiteral("txt"), QStringLiteral("asc"),
                                     QStringLiteral("csv"), QStringLiteral("pts")};
    return list;
}

bool AsciiModel::takesPath(const QString& path)
{
    return suffixes().contains(QFileInfo(path).suffix().toLower());
}

AsciiModel::AsciiModel(std::unique_ptr<char[]> bytes, std::size_t size_, const Scan& scan,
                       AsciiColumns columns)
    : data(std::move(bytes)), size(size_), layout(std::move(columns)), parting(scan.separator),
      firstPoint(scan.firstPoint), header(scan.headerLine), headerEnd(scan.headerEnd),
      headerSeparator(scan.headerSeparator), headerQuoted(scan.headerQuoted), points(unsigned(scan.rows))
{
}

AsciiModel::~AsciiModel() = default;

std::unique_ptr<AsciiModel> AsciiModel::read(const QString& path, QString* error, const Progress& progress)
{
    if (progress)
        progress(0);
    QFile file(path);
    if (!DeviceTools::openModelFile(&file, error))
        return nullptr;
    const std::size_t size = std::size_t(file.size());
    try {
        std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
        if (file.read(data.get(), qint64(size)) != qint64(size)) {
            fail(error, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
            return nullptr;
        }
        PlyProgress scanning(progress, size, 0, 50);
        Scan scan;
        if (!scan.read(data.get(), size, error, scanning))
            return nullptr;
        if (scan.headerLine > 0 && scan.names.size() != scan.columns) {
            if (!scan.headerIsComment) {
                fail(error,
                     QStringLiteral("line %1: the header names %2 columns, the points (line %3) have %4")
                         .arg(scan.headerLine)
                         .arg(scan.names.size())
                         .arg(scan.firstPoint)
                         .arg(scan.columns));
                return nullptr;
            }
            // A comment that names the position but not every column is only a comment.
            scan.headerLine = 0;
        }
        std::optional<AsciiColumns> columns =
            scan.headerLine > 0 ? AsciiColumns::ofNames(scan.names, scan.headerLine, *scan.facts, error)
                                : AsciiColumns::ofValues(*scan.facts);
        if (!columns)
            return nullptr;
        std::unique_ptr<AsciiModel> model(new AsciiModel(std::move(data), size, scan, std::move(*columns)));
        auto object = std::make_unique<Object>(QFileInfo(path).completeBaseName());
        if (!model->fill(object.get(), error, progress))
            return nullptr;
        object->getSurfelCollection()->setColorsFromFile(model->hasColors());
        model->object = std::move(object);
        return model;
    } catch (const std::bad_alloc&) {
        fail(error,
             QStringLiteral("not enough memory for the %1 bytes of the file and its points").arg(size));
        return nullptr;
    }
}

bool AsciiModel::isPoint(std::string_view text, AsciiRow& row) const
{
    const std::string_view content = trimmed(text);
    if (content.empty() || commentText(content))
        return false;
    row.split(text, parting);
    return row.size() > 1;
}

bool AsciiModel::fill(Object* target, QString* error, const Progress& progress) const
{
    using Role = AsciiColumns::Role;
    const auto at = [this](Role role) { return std::size_t(layout.column(role)); };
    PlyProgress report(progress, size, 50, 100);
    SurfelCollection* surfels = target->getSurfelCollection();
    AsciiLines lines(data.get(), size);
    AsciiRow row;
    const auto valueAt = [&row](std::size_t column) {
        double v = 0;
        AsciiRow::number(row[column], &v);
        return v;
    };
    const auto floatAt = [&](Role role) { return toFloat(valueAt(at(role))); };
    while (!lines.atEnd()) {
        lines.next(nullptr);
        const int line = lines.number();
        if (line % progressBlock == 0)
            report.reach(lines.offset());
        if (line < firstPoint || !isPoint(lines.text(), row))
            continue;
        Vector3D position;
        for (int a = 0; a < 3; ++a) {
            const std::size_t column = at(Role(int(Role::X) + a));
            const double v = valueAt(column);
            position[a] = toFloat(v);
            if (!std::isfinite(position[a]))
                return fail(error, QStringLiteral("line %1, column %2: the position %3 is %4")
                                       .arg(line)
                                       .arg(column + 1)
                                       .arg(shown(row[column]),
                                            std::isfinite(v) ? QStringLiteral("beyond the range of a float")
                                                             : QStringLiteral("not finite")));
        }
        SurfelInterface* surfel = surfels->addSurfel(false);
        surfel->setPosition(position);
        if (layout.hasNormals())
            surfel->setNormal(
                Vector3D(floatAt(Role::NormalX), floatAt(Role::NormalY), floatAt(Role::NormalZ)));
        if (layout.hasRadii())
            surfel->setRadius(floatAt(Role::Radius));
        if (layout.hasColors()) {
            unsigned argb = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                argb |= layout.channelOf(valueAt(at(Role(int(Role::Red) + c)))) << (16 - 8 * c);
            surfel->setDiffuseColor(argb);
        }
    }
    report.finish();
    return true;
}

std::unique_ptr<Object> AsciiModel::takeObject()
{
    return std::move(object);
}

void AsciiModel::appendPoint(std::string& out, std::string_view whole, const AsciiRow& row,
                             unsigned color) const
{
    using Role = AsciiColumns::Role;
    if (!layout.hasColors()) {
        // After the last column, parted from it as it is from the one before.
        const std::string_view last = row[row.size() - 1];
        const std::string_view between = row.between(row.size() - 1);
        const char* end = last.data() + last.size();
        out.append(whole.data(), end);
        for (int c = 0; c < 3; ++c) {
            out.append(between);
            out.append(std::to_string(channelOfColor(color, c)));
        }
        out.append(end, whole.data() + whole.size());
        return;
    }
    // The changed channels, in the order of their columns in the line.
    std::pair<std::string_view, int> changed[3];
    int count = 0;
    for (int c = 0; c < 3; ++c) {
        const std::string_view field = row[std::size_t(layout.column(Role(int(Role::Red) + c)))];
        double value = 0;
        AsciiRow::number(field, &value);
        if (layout.channelOf(value) == channelOfColor(color, c))
            continue;
        int i = count++;
        for (; i > 0 && changed[i - 1].first.data() > field.data(); --i)
            changed[i] = changed[i - 1];
        changed[i] = {field, c};
    }
    const char* cursor = whole.data();
    for (int i = 0; i < count; ++i) {
        out.append(cursor, changed[i].first.data());
        layout.appendChannel(changed[i].second, channelOfColor(color, changed[i].second), out);
        cursor = changed[i].first.data() + changed[i].first.size();
    }
    out.append(cursor, whole.data() + whole.size());
}

bool AsciiModel::write(const QString& path, const Object& source, QString* error,
                       const Progress& progress) const
{
    if (progress)
        progress(0);
    const SurfelCollection* surfels = source.getSurfelCollection();
    if (surfels->getNofSurfels() != points)
        return fail(error, QStringLiteral("the object has %1 surfels, the file %2 points")
                               .arg(surfels->getNofSurfels())
                               .arg(points));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write the file: %1").arg(file.errorString()));
    std::string out;
    out.reserve(writeBlock + 2 * AsciiLines::maxLength);
    QString reason;
    const auto flush = [&] {
        const bool written = DeviceTools::writeAll(&file, out.data(), qint64(out.size()), &reason);
        out.clear();
        return written;
    };
    PlyProgress report(progress, points, 0, 99);
    AsciiLines lines(data.get(), size);
    AsciiRow row;
    unsigned index = 0;
    while (!lines.atEnd()) {
        lines.next(nullptr);
        const std::string_view whole = lines.whole();
        if (lines.number() == header && !hasColors()) {
            const char* end = data.get() + headerEnd;
            out.append(whole.data(), end);
            for (const char* name : {"R", "G", "B"})
                out.append(headerSeparator)
                    .append(headerQuoted ? "\"" : "")
                    .append(name)
                    .append(headerQuoted ? "\"" : "");
            out.append(end, whole.data() + whole.size());
        } else if (lines.number() >= firstPoint && isPoint(lines.text(), row)) {
            appendPoint(out, whole, row, surfels->getSurfel(index)->getDiffuseColor());
            if (++index % progressBlock == 0)
                report.reach(index);
        } else {
            out.append(whole);
        }
        if (out.size() >= writeBlock && !flush())
            break;
    }
    if (!reason.isEmpty() || !flush() || !file.commit())
        return fail(
            error,
            QStringLiteral("cannot write the file: %1").arg(reason.isEmpty() ? file.errorString() : reason));
    if (progress)
        progress(100);
    return true;
}
