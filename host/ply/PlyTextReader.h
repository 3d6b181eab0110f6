#pragma once

#include "PlyHeader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Reads the rows of an ascii file's data: one row a line, its values parted by blanks, every value checked
// against its property's type, so that what a reader keeps a writer can convert to any format.
class PlyTextReader final
{
public:
    // text[0, size) is the data behind the header, firstLine the number of its first line in the file. The
    // text must outlive the reader and the tokens it hands out.
    PlyTextReader(const char* text, std::size_t size, int firstLine);

    // Reads the next line as the row of index row of element: false with a message naming the line in *error
    // (if not null) when the text ends, the line has too few or too many values, or a value is no number of
    // its property's type.
    bool readRow(const PlyElement& element, std::uint64_t row, QString* error);
    // The values of the row last read as written and as numbers: one per scalar property, for a list its
    // count followed by its items.
    const std::vector<std::string_view>& tokens() const { return rowTokens; }
    const std::vector<double>& values() const { return rowValues; }
    // The whole line last read, line end included (none for a last line without one).
    std::string_view line() const { return rowLine; }

    // True when only blanks and line ends are left; else false with a message in *error.
    bool atEnd(QString* error) const;
    // The offset in text of the next line and that line's number.
    std::size_t offset() const { return position; }
    int lineNumber() const { return nextLine; }

private:
    bool fail(QString* error, const QString& what) const;

    const char* text;
    std::size_t size;
    std::size_t position = 0;
    int nextLine;
    std::string_view rowLine;
    std::vector<std::string_view> rowTokens;
    std::vector<double> rowValues;
};
