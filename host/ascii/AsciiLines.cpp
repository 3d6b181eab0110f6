#include "AsciiLines.h"

#include <cstring>
#include <limits>

AsciiLines::AsciiLines(const char* text, std::size_t size_) : data(text), size(size_) {}

bool AsciiLines::refuse(QString* error, const QString& why) const
{
    if (error)
        *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
    return false;
}

bool AsciiLines::next(QString* error)
{
    if (lineNumber == std::numeric_limits<int>::max())
        return refuse(error, QStringLiteral("the file has more lines than %1").arg(lineNumber));
    const char* begin = data + position;
    const std::size_t left = size - position;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', std::min(left, maxLength + 2)));
    ++lineNumber;
    const char* end = newline ? newline + 1 : begin + left;
    const char* textEnd = newline ? newline : end;
    if (textEnd > begin && textEnd[-1] == '\r')
        --textEnd;
    const char* textBegin = begin;
    if (position == 0) {
        if (left >= 2 && (std::memcmp(begin, "\xff\xfe", 2) == 0 || std::memcmp(begin, "\xfe\xff", 2) == 0))
            return refuse(error,
                          QStringLiteral("the file is UTF-16 text; point files are read as ASCII or UTF-8"));
        if (left >= 3 && std::memcmp(begin, "\xef\xbb\xbf", 3) == 0)
            textBegin += 3;
    }
    if (std::size_t(textEnd - textBegin) > maxLength || (!newline && left > maxLength + 2))
        return refuse(error,
                      QStringLiteral("the line is longer than %1 bytes, more than a point file's lines")
                          .arg(maxLength));
    for (const char* c = textBegin; c < textEnd; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return refuse(
                error,
                byte == '\r'
                    ? QStringLiteral("a carriage return inside the line (lines must end in LF or CR LF)")
                    : QStringLiteral("the byte 0x%1 (byte %2 of the line) is no text: not an ASCII "
                                     "point file")
                          .arg(unsigned(byte), 2, 16, QLatin1Char('0'))
                          .arg(c - textBegin + 1));
    }
    lineText = std::string_view(textBegin, std::size_t(textEnd - textBegin));
    lineWhole = std::string_view(begin, std::size_t(end - begin));
    position = std::size_t(end - data);
    return true;
}
