#include "PlyHeader.h"

#include "PlyElementWalker.h"
#include "StringTools.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>

namespace {

// A header longer than this is taken for a file that has no end_header rather than read on.
constexpr qint64 maximumHeaderSize = qint64(16) << 20;
constexpr qint64 readBlock = 65536;

// The index of the first item called name, or -1.
template <typename Named> int indexOf(const std::vector<Named>& items, QByteArrayView name)
{
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const Named& n) { return n.name == name; });
    return found == items.end() ? -1 : int(found - items.begin());
}

// A set of names in one flat table: a header may declare hundreds of thousands of elements or properties,
// each checked against the earlier ones, and a search of a list, or a hash set of one allocation a name,
// would spend most of the read on it. The names are views of bytes that outlive the set.
class NameSet final
{
public:
    // Adds name; false when it was there already.
    bool insert(std::string_view name)
    {
        if (2 * (count + 1) > table.size())
            grow();
        const std::size_t hash = std::hash<std::string_view>{}(name);
        Slot& slot = find(hash, name);
        if (slot.name.data() != nullptr)
            return false;
        slot = {hash, name};
        ++count;
        return true;
    }
    void clear()
    {
        table.clear();
        count = 0;
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::string_view name; // no data: the slot is free
    };
    // The slot holding name, or the free slot where it goes.
    Slot& find(std::size_t hash, std::string_view name)
    {
        for (std::size_t i = hash & (table.size() - 1);; i = (i + 1) & (table.size() - 1)) {
            Slot& slot = table[i];
            if (slot.name.data() == nullptr || (slot.hash == hash && slot.name == name))
                return slot;
        }
    }
    void grow()
    {
        std::vector<Slot> old = std::move(table);
        table.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
        for (const Slot& slot : old)
            if (slot.name.data() != nullptr)
                find(slot.hash, slot.name) = slot;
    }

    std::vector<Slot> table; // a power of two in size, at most half full
    std::size_t count = 0;
};

QString quoted(QByteArrayView word)
{
    return QStringLiteral("'%1'").arg(QString::fromLatin1(word));
}

// The words of line into words, which is reused from line to line.
void wordsOf(QByteArrayView line, std::vector<QByteArrayView>& words)
{
    words.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
            ++i;
        const qsizetype begin = i;
        while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n')
            ++i;
        if (i > begin)
            words.push_back(line.sliced(begin, i - begin));
    }
}

} // namespace

// Takes a header line by line, checking each as it comes, so that a file that is no PLY file is refused at
// its first line rather than after reading up to the size limit.
class PlyHeaderParser final
{
public:
    // Takes the next line (with its line end, none at the end of the file); false with *error on a bad line.
    bool take(QByteArrayView line, QString* error);
    bool finished() const { return done; }
    PlyHeader result() { return std::move(header); }
    int nextLine() const { return header.lineCount() + 1; }

private:
    bool fail(QString* error, const QString& what) const
    {
        if (error)
            *error = QStringLiteral("header line %1: %2").arg(header.lineCount()).arg(what);
        return false;
    }
    bool takeFormat(const std::vector<QByteArrayView>& lineWords, QString* error);
    bool takeElement(const std::vector<QByteArrayView>& lineWords, QString* error);
    bool takeProperty(const std::vector<QByteArrayView>& lineWords, QString* error);

    PlyHeader header;
    // The names taken so far, of the elements and of the last element's properties, as views of the
    // header's lines.
    NameSet elementNames;
    NameSet propertyNames;
    std::vector<QByteArrayView> words; // of the last line taken, as views of the header's copy of it
    bool formatSeen = false;
    bool done = false;
};

bool PlyHeaderParser::take(QByteArrayView line, QString* error)
{
    header.lines.emplace_back(line.data(), line.size());
    header.byteSize += line.size();
    wordsOf(header.lines.back(), words);
    if (header.lineCount() == 1) {
        if (words.size() != 1 || words[0] != "ply")
            return fail(error, QStringLiteral("the file does not start with a \"ply\" line"));
        return true;
    }
    if (words.empty())
        return fail(error, QStringLiteral("empty line"));
    const QByteArrayView keyword = words[0];
    if (keyword == "comment" || keyword == "obj_info")
        return true;
    if (keyword == "format")
        return takeFormat(words, error);
    if (keyword == "element")
        return takeElement(words, error);
    if (keyword == "property")
        return takeProperty(words, error);
    if (keyword == "end_header") {
        if (words.size() != 1)
            return fail(error, QStringLiteral("end_header followed by more words"));
        if (!formatSeen)
            return fail(error, QStringLiteral("end_header before any format line"));
        // Rows of nothing would let a few header bytes stand for any number of rows in the data.
        for (const PlyElement& e : header.elementList)
            if (e.count > 0 && e.properties.empty()) {
                if (error)
                    *error = QStringLiteral("header line %1: element %2 has rows but no properties")
                                 .arg(e.line)
                                 .arg(quoted(e.name));
                return false;
            }
        done = true;
        return true;
    }
    return fail(error, QStringLiteral("unknown keyword %1").arg(quoted(keyword)));
}

bool PlyHeaderParser::takeFormat(const std::vector<QByteArrayView>& lineWords, QString* error)
{
    if (formatSeen)
        return fail(error, QStringLiteral("a second format line"));
    if (!header.elementList.empty())
        return fail(error, QStringLiteral("format line after the first element"));
    if (lineWords.size() != 3)
        return fail(error, QStringLiteral("a format line holds the format and the version 1.0"));
    const std::optional<PlyFormat> format = plyFormatFromWord(lineWords[1]);
    if (!format)
        return fail(error,
                    QStringLiteral("unknown format %1 (ascii, binary_little_endian or binary_big_endian)")
                        .arg(quoted(lineWords[1])));
    if (lineWords[2] != "1.0")
        return fail(error, QStringLiteral("unknown format version %1 (1.0)").arg(quoted(lineWords[2])));
    header.dataFormat = *format;
    header.formatLine = header.lineCount() - 1;
    formatSeen = true;
    return true;
}

bool PlyHeaderParser::takeElement(const std::vector<QByteArrayView>& lineWords, QString* error)
{
    if (lineWords.size() != 3)
        return fail(error, QStringLiteral("an element line holds a name and a count"));
    if (!formatSeen)
        return fail(error, QStringLiteral("element before the format line"));
    if (!elementNames.insert(std::string_view(lineWords[1].data(), std::size_t(lineWords[1].size()))))
        return fail(error, QStringLiteral("a second element %1").arg(quoted(lineWords[1])));
    const QByteArrayView count = lineWords[2];
    quint64 rows = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), rows);
    if (ec == std::errc::result_out_of_range)
        return fail(error, QStringLiteral("element count %1 overflows").arg(quoted(count)));
    if (ec != std::errc() || end != count.data() + count.size())
        return fail(error, QStringLiteral("element count %1 is not a number of rows").arg(quoted(count)));
    PlyElement element;
    element.name = lineWords[1].toByteArray();
    element.count = rows;
    element.line = header.lineCount();
    header.elementList.push_back(std::move(element));
    propertyNames.clear();
    return true;
}

bool PlyHeaderParser::takeProperty(const std::vector<QByteArrayView>& lineWords, QString* error)
{
    if (header.elementList.empty())
        return fail(error, QStringLiteral("property before any element"));
    PlyElement& element = header.elementList.back();
    PlyProperty property;
    property.line = header.lineCount();
    const bool list = lineWords.size() >= 2 && lineWords[1] == "list";
    if (lineWords.size() != (list ? 5u : 3u))
        return fail(error, list
                               ? QStringLiteral("a list property holds a count type, an item type and a name")
                               : QStringLiteral("a property holds a type and a name"));
    const QByteArrayView typeWord = lineWords[list ? 3 : 1];
    const std::optional<PlyType> type = plyTypeFromWord(typeWord);
    if (!type)
        return fail(error, QStringLiteral("unknown type %1").arg(quoted(typeWord)));
    property.type = *type;
    if (list) {
        const std::optional<PlyType> countType = plyTypeFromWord(lineWords[2]);
        if (!countType)
            return fail(error, QStringLiteral("unknown type %1").arg(quoted(lineWords[2])));
        if (plyTypeIsFloat(*countType))
            return fail(
                error, QStringLiteral("the count of a list has the float type %1").arg(quoted(lineWords[2])));
        property.isList = true;
        property.countType = *countType;
    }
    const QByteArrayView name = lineWords.back();
    property.name = name.toByteArray();
    if (!propertyNames.insert(std::string_view(name.data(), std::size_t(name.size()))))
        return fail(error, QStringLiteral("a second property %1 in element %2")
                               .arg(quoted(property.name), quoted(element.name)));
    element.properties.push_back(std::move(property));
    return true;
}

int PlyElement::find(QByteArrayView propertyName) const
{
    return indexOf(properties, propertyName);
}

bool PlyElement::hasLists() const
{
    for (const PlyProperty& p : properties)
        if (p.isList)
            return true;
    return false;
}

std::size_t PlyElement::minimumRowSize() const
{
    std::size_t size = 0;
    for (const PlyProperty& p : properties)
        size += plyTypeSize(p.isList ? p.countType : p.type);
    return size;
}

std::size_t PlyElement::minimumTokens() const
{
    return properties.size();
}

std::optional<PlyHeader> PlyHeader::read(QIODevice* device, QString* error)
{
    const qint64 start = device->pos();
    PlyHeaderParser parser;
    QByteArray pending;     // read but not yet taken; lines before consumed are taken
    qsizetype consumed = 0; // bytes of pending taken as whole lines
    qsizetype scanned = 0;  // bytes of pending known to hold no line end
    bool atEnd = false;
    while (!parser.finished()) {
        const qsizetype lineEnd = pending.indexOf('\n', std::max(scanned, consumed));
        if (lineEnd >= 0) {
            if (!parser.take(QByteArrayView(pending).sliced(consumed, lineEnd + 1 - consumed), error))
                return std::nullopt;
            consumed = lineEnd + 1;
            continue;
        }
        // Dropping the taken lines once a block, not once a line, keeps a header of many short lines linear.
        pending.remove(0, consumed);
        consumed = 0;
        scanned = pending.size();
        if (atEnd) {
            // A last line without a line end is still a line: an ascii file of no rows may end so.
            if (!pending.isEmpty() && !parser.take(pending, error))
                return std::nullopt;
            pending.clear();
            if (parser.finished())
                break;
            if (error)
                *error =
                    QStringLiteral("header line %1: the file ends before end_header").arg(parser.nextLine());
            return std::nullopt;
        }
        // A first line that cannot be "ply" is refused before the rest of a large file is searched for a line
        // end.
        if (parser.nextLine() == 1 && pending.size() >= 3 &&
            (!pending.startsWith("ply") || pending.size() > 64)) {
            if (error)
                *error = QStringLiteral("header line 1: the file does not start with a \"ply\" line");
            return std::nullopt;
        }
        if (device->pos() - start >= maximumHeaderSize) {
            if (error)
                *error = QStringLiteral("header line %1: no end_header within the first %2 MiB")
                             .arg(parser.nextLine())
                             .arg(maximumHeaderSize >> 20);
            return std::nullopt;
        }
        const QByteArray block = device->read(readBlock);
        if (block.isEmpty())
            atEnd = true;
        pending += block;
    }
    PlyHeader header = parser.result();
    if (!device->seek(start + header.size())) {
        if (error)
            *error = QStringLiteral("cannot seek to the end of the header: %1").arg(device->errorString());
        return std::nullopt;
    }
    return header;
}

std::optional<PlyHeader> PlyHeader::parse(QByteArrayView text, QString* error)
{
    PlyHeaderParser parser;
    while (!parser.finished()) {
        if (text.isEmpty()) {
            if (error)
                *error =
                    QStringLiteral("header line %1: the file ends before end_header").arg(parser.nextLine());
            return std::nullopt;
        }
        const qsizetype lineEnd = text.indexOf('\n');
        const qsizetype length = lineEnd < 0 ? text.size() : lineEnd + 1;
        if (!parser.take(text.first(length), error))
            return std::nullopt;
        text = text.sliced(length);
    }
    return parser.result();
}

int PlyHeader::find(QByteArrayView name) const
{
    return indexOf(elementList, name);
}

QByteArray PlyHeader::lineEnd() const
{
    return !lines.empty() && lines.front().endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
}

bool PlyHeader::checkDataSize(std::uint64_t data, QString* error) const
{
    const bool text = dataFormat == PlyFormat::Ascii;
    std::uint64_t before = 0; // the least the elements before the current one take
    bool exact = true;        // before is exactly where the current element starts
    for (const PlyElement& e : elementList) {
        const std::uint64_t row =
            text ? std::max<std::uint64_t>(1, 2 * e.minimumTokens()) : e.minimumRowSize();
        std::uint64_t size = 0, needed = 0;
        if (__builtin_mul_overflow(e.count, row, &size) || __builtin_add_overflow(before, size, &needed)) {
            if (error)
                *error = QStringLiteral("header line %1: %2 rows of element %3 are more than a file can hold")
                             .arg(e.line)
                             .arg(StringTools::groupedDigits(e.count))
                             .arg(quoted(e.name));
            return false;
        }
        // The last line of a text file may go without its line end.
        if (needed > data + (text ? 1 : 0)) {
            if (!text && exact && !e.hasLists()) {
                PlyElementWalker walker(e, false, std::uint64_t(byteSize) + before);
                walker.skip(data - before);
                if (error)
                    *error = walker.error();
                return false;
            }
            if (error)
                *error =
                    QStringLiteral("byte offset %1: the file ends too soon for the %2 rows of element %3 "
                                   "(header line %4): the elements up to it need at least %5 bytes after "
                                   "the header, the file has %6")
                        .arg(std::uint64_t(byteSize) + data)
                        .arg(StringTools::groupedDigits(e.count))
                        .arg(quoted(e.name))
                        .arg(e.line)
                        .arg(StringTools::groupedDigits(needed))
                        .arg(StringTools::groupedDigits(data));
            return false;
        }
        before = needed;
        exact = exact && !e.hasLists();
    }
    return true;
}

QByteArray PlyHeader::text(PlyFormat format, int element, const std::vector<PlyProperty>& appended) const
{
    const QByteArray end = lineEnd();
    int insertAfter = -1;
    if (element >= 0 && !appended.empty()) {
        const PlyElement& e = elementList[element];
        insertAfter = (e.properties.empty() ? e.line : e.properties.back().line) - 1;
    }
    QByteArray text;
    text.reserve(byteSize + qsizetype(appended.size()) * 32);
    for (int i = 0; i < lineCount(); ++i) {
        if (i == formatLine && format != dataFormat)
            text += QByteArray("format ") + plyFormatWord(format) + " 1.0" + end;
        else
            text += lines[i];
        if (i != insertAfter)
            continue;
        for (const PlyProperty& p : appended) {
            text += "property ";
            if (p.isList)
                text += QByteArray("list ") + plyTypeWord(p.countType) + ' ';
            text += QByteArray(plyTypeWord(p.type)) + ' ' + p.name + end;
        }
    }
    return text;
}
