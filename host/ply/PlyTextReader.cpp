#include "PlyTextReader.h"

#include "StringTools.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A token as a message shows it: quoted, and cut where it is long.
QString shown(std::string_view token)
{
    constexpr std::size_t longest = 40;
    const QString text = QString::fromLatin1(token.data(), qsizetype(std::min(token.size(), longest)));
    return QStringLiteral("'%1'").arg(token.size() > longest ? text + QStringLiteral("…") : text);
}

} // namespace

PlyTextReader::PlyTextReader(const char* text_, std::size_t size_, int firstLine)
    : text(text_), size(size_), nextLine(firstLine)
{
}

bool PlyTextReader::fail(QString* error, const QString& what) const
{
    if (error)
        *error = QStringLiteral("line %1: %2").arg(nextLine - 1).arg(what);
    return false;
}

bool PlyTextReader::readRow(const PlyElement& element, std::uint64_t row, QString* error)
{
    const QString name = QString::fromLatin1(element.name);
    if (position >= size) {
        if (error)
            *error = QStringLiteral("line %1: the file ends before %2 %3 of %4")
                         .arg(nextLine)
                         .arg(name)
                         .arg(StringTools::groupedDigits(row + 1))
                         .arg(StringTools::groupedDigits(element.count));
        return false;
    }
    const char* begin = text + position;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', size - position));
    const char* end = newline ? newline + 1 : text + size;
    rowLine = std::string_view(begin, std::size_t(end - begin));
    // A carriage return before the line end counts as a blank.
    const char* content = newline ? newline : end;
    position = std::size_t(end - text);
    ++nextLine;

    rowTokens.clear();
    for (const char* c = begin; c < content;) {
        while (c < content && isBlank(*c))
            ++c;
        const char* tokenBegin = c;
        while (c < content && !isBlank(*c))
            ++c;
        if (c > tokenBegin)
            rowTokens.emplace_back(tokenBegin, std::size_t(c - tokenBegin));
    }

    rowValues.resize(rowTokens.size());
    std::size_t at = 0;
    const auto tooFew = [&](std::size_t needed) {
        return fail(error, QStringLiteral("%1 %2 has %3 values, %4%5 expected")
                               .arg(name)
                               .arg(StringTools::groupedDigits(row + 1))
                               .arg(StringTools::groupedDigits(rowTokens.size()))
                               .arg(element.hasLists() ? QStringLiteral("at least ") : QString())
                               .arg(StringTools::groupedDigits(needed)));
    };
    const auto value = [&](PlyType type, const PlyProperty& p, const char* what) {
        if (plyParse(rowTokens[at], type, &rowValues[at])) {
            ++at;
            return true;
        }
        return fail(error, QStringLiteral("%1 is not of type %2 (%3 %4 of %5 %6)")
                               .arg(shown(rowTokens[at]), QString::fromLatin1(plyTypeWord(type)),
                                    QString::fromLatin1(what), QString::fromLatin1(p.name), name)
                               .arg(StringTools::groupedDigits(row + 1)));
    };
    for (const PlyProperty& p : element.properties) {
        if (!p.isList) {
            if (at >= rowTokens.size())
                return tooFew(std::max(element.minimumTokens(), at + 1));
            if (!value(p.type, p, "property"))
                return false;
            continue;
        }
        if (at >= rowTokens.size())
            return tooFew(std::max(element.minimumTokens(), at + 1));
        if (!value(p.countType, p, "the count of list"))
            return false;
        if (rowValues[at - 1] < 0)
            return fail(error, QStringLiteral("the list %1 of %2 %3 has the negative count %4")
                                   .arg(QString::fromLatin1(p.name), name)
                                   .arg(StringTools::groupedDigits(row + 1))
                                   .arg(rowValues[at - 1]));
        const std::size_t items = std::size_t(rowValues[at - 1]);
        if (rowTokens.size() - at < items)
            return tooFew(at + items);
        for (std::size_t i = 0; i < items; ++i)
            if (!value(p.type, p, "an item of list"))
                return false;
    }
    if (at < rowTokens.size())
        return fail(error, QStringLiteral("%1 %2 has %3 values, %4 expected")
                               .arg(name)
                               .arg(StringTools::groupedDigits(row + 1))
                               .arg(StringTools::groupedDigits(rowTokens.size()))
                               .arg(StringTools::groupedDigits(at)));
    return true;
}

bool PlyTextReader::atEnd(QString* error) const
{
    int line = nextLine;
    for (std::size_t i = position; i < size; ++i) {
        if (text[i] == '\n')
            ++line;
        else if (!isBlank(text[i])) {
            if (error)
                *error = QStringLiteral("line %1: text after the last element").arg(line);
            return false;
        }
    }
    return true;
}
