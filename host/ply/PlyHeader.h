#pragma once

#include "PlyTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

// One property of an element: a value, or a list of values preceded by their count.
struct PlyProperty
{
    QByteArray name;
    PlyType type = PlyType::Float32; // of a list, the items' type
    bool isList = false;
    PlyType countType = PlyType::UInt8; // lists only; always an integer type
    int line = 0;                       // the header line that declares it, counted from 1 at "ply"
};

// One element of a header: its name, its number of rows and the properties of a row in file order.
struct PlyElement
{
    QByteArray name;
    quint64 count = 0;
    std::vector<PlyProperty> properties;
    int line = 0; // the header line that declares it

    // The index of the property called name, or -1.
    int find(QByteArrayView propertyName) const;
    bool hasLists() const;
    // The bytes of a binary row: exact without lists, else the least a row takes (every list empty).
    std::size_t minimumRowSize() const;
    // The fewest values a text row holds (every list empty).
    std::size_t minimumTokens() const;
};

// The header of a PLY file as it was read: the format, the elements, and every line as it was written (line
// ends included), so that a save gives it back unchanged but for the format line and appended properties.
class PlyHeader final
{
public:
    // Reads a header from device at its current position and leaves the device right behind the header's
    // last line end. Empty on failure, with a message naming the header line in *error (if not null). The
    // device must be seekable.
    static std::optional<PlyHeader> read(QIODevice* device, QString* error);
    // Parses the header at the start of text (which may go on with data). Empty on failure, as read.
    static std::optional<PlyHeader> parse(QByteArrayView text, QString* error);

    PlyFormat format() const { return dataFormat; }
    const std::vector<PlyElement>& elements() const { return elementList; }
    // The index of the element called name, or -1.
    int find(QByteArrayView name) const;
    // Bytes from "ply" through the line end of end_header: the offset of the data in the file.
    qint64 size() const { return byteSize; }
    // The number of header lines: the data's first line has the number lineCount() + 1.
    int lineCount() const { return int(lines.size()); }
    // "\r\n" when the header's first line ends so, else "\n": how a writer ends the lines it adds.
    QByteArray lineEnd() const;

    // Whether data bytes behind the header can hold the rows of every element: each binary row takes at least
    // its size with empty lists, each text row two bytes a value. Else false with a message in *error (if not
    // null) naming the element's header line, or for a binary file that ends inside a row, the byte offset
    // and the row. Also false when the sizes overflow. Checked before anything is allocated for the rows.
    bool checkDataSize(std::uint64_t data, QString* error) const;

    // The header of the same file written in format, with appended declared after the last property of the
    // element of index element (appended may be empty; the lines' own numbers are ignored).
    QByteArray text(PlyFormat format, int element, const std::vector<PlyProperty>& appended) const;

private:
    friend class PlyHeaderParser;
    PlyHeader() = default;

    std::vector<QByteArray> lines;
    std::vector<PlyElement> elementList;
    PlyFormat dataFormat = PlyFormat::Ascii;
    int formatLine = 0; // index into lines
    qint64 byteSize = 0;
};
