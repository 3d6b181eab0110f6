/*
 * Finds where a header's vertex rows keep position, normal, colour and radius, converts rows to
 * PlyVertex values, and writes binary rows back with changed colours and appended properties. of()
 * checks the header and fills the columns, then appending() works out from them what a save adds;
 * the decoding and encoding methods only read the result. A column is used by its property index
 * for text rows and by its byte offset for binary ones. The properties appending() lists and the
 * bytes encodeBinary() writes must agree in order and type.
 */
#include "PlyVertexLayout.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The names of the normals, and of each colour, a file may give its vertices; the first found in the file
// wins.
constexpr const char* normalNames[][3] = {
    {"nx", "ny", "nz"},
    {"normal_x", "normal_y", "normal_z"},
};
constexpr const char* colorNames[][3] = {
    {"red", "green", "blue"},
    {"diffuse_red", "diffuse_green", "diffuse_blue"},
};

// One property a save may add. encodeBinary() does not read these tables: it writes normals and
// radius as 4-byte floats and colours as single bytes, so a type changed here must change there
// too.
struct Appended
{
    const char* name;
    PlyType type;
};
constexpr Appended appendedNormals[] = {
    {"nx", PlyType::Float32}, {"ny", PlyType::Float32}, {"nz", PlyType::Float32}};
constexpr Appended appendedColors[] = {
    {"red", PlyType::UInt8}, {"green", PlyType::UInt8}, {"blue", PlyType::UInt8}};
constexpr Appended appendedRadius[] = {{"radius", PlyType::Float32}};

QString quoted(QByteArrayView word)
{
    return QStringLiteral("'%1'").arg(QString::fromLatin1(word));
}

// Always returns false, so that a check can report and fail in one statement. The text of what
// goes in last, so a percent sign in a property name from the file is not taken for a placeholder.
bool fail(QString* error, int line, const QString& what)
{
    if (error)
        *error = QStringLiteral("header line %1: %2").arg(line).arg(what);
    return false;
}

} // namespace

std::optional<PlyVertexLayout> PlyVertexLayout::of(const PlyHeader& header, QString* error)
{
    PlyVertexLayout layout;
    layout.vertexElement = header.find("vertex");
    if (layout.vertexElement < 0) {
        if (error)
            *error =
                QStringLiteral("header line %1: the header has no vertex element").arg(header.lineCount());
        return std::nullopt;
    }
    const PlyElement& vertex = header.elements()[layout.vertexElement];
    std::vector<std::size_t> offsets;
    for (const PlyProperty& p : vertex.properties) {
        // A list has a length of its own in each row, so the properties after it would have no
        // fixed offset.
        if (p.isList) {
            fail(error, p.line,
                 QStringLiteral("the list property %1 in the vertex element: lists are not read in vertices")
                     .arg(quoted(p.name)));
            return std::nullopt;
        }
        // The offset is the sum of the sizes before it, with no padding: float x, y, z and uchar
        // red lie at 0, 4, 8 and 12, and rowBytes ends at 13.
        offsets.push_back(layout.rowBytes);
        layout.rowBytes += plyTypeSize(p.type);
    }
    // A name the element lacks leaves the default column, whose property of -1 is what
    // hasNormals(), hasColors() and hasRadii() test.
    const auto column = [&](const char* name) {
        Column c;
        c.property = vertex.find(name);
        if (c.property >= 0) {
            c.type = vertex.properties[c.property].type;
            c.offset = offsets[c.property];
        }
        return c;
    };
    // Three names that stand or fall together; false after a message when only some of them are there.
    const auto triple = [&](const char* const(&names)[3], Column(&columns)[3]) {
        QStringList have, lack;
        for (int i = 0; i < 3; ++i) {
            // Overwrites what an earlier set of names left here, so the loops below must stop at
            // the first set found; another round would reset the columns to -1.
            columns[i] = column(names[i]);
            (columns[i].property >= 0 ? have : lack) << QString::fromLatin1(names[i]);
        }
        if (have.isEmpty() || lack.isEmpty())
            return true;
        return fail(
            error, vertex.line,
            QStringLiteral("the vertex element has %1 but not %2").arg(have.join(' '), lack.join(' ')));
    };

    constexpr const char* axes[] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        layout.position[a] = column(axes[a]);
        if (layout.position[a].property < 0) {
            fail(error, vertex.line,
                 QStringLiteral("the vertex element has no property %1").arg(quoted(axes[a])));
            return std::nullopt;
        }
    }
    // A set that is wholly absent lets the next one be tried, but a partial one ends the search: a
    // file with only nx is refused even if it has all of normal_x, normal_y and normal_z.
    for (const auto& names : normalNames) {
        if (!triple(names, layout.normal))
            return std::nullopt;
        if (layout.hasNormals())
            break;
    }
    for (const auto& names : colorNames) {
        if (!triple(names, layout.color))
            return std::nullopt;
        if (layout.hasColors())
            break;
    }
    for (const Column& c : layout.color)
        if (c.property >= 0 && (c.type == PlyType::Int8 || c.type == PlyType::Int16)) {
            const PlyProperty& p = vertex.properties[c.property];
            fail(error, p.line,
                 QStringLiteral("the colour %1 is of type %2: colours are read as uchar, ushort, int, uint, "
                                "float or double")
                     .arg(quoted(p.name), QString::fromLatin1(plyTypeWord(p.type))));
            return std::nullopt;
        }
    layout.radius = column("radius");
    // Whether each of columns that the file has is of type.
    const auto allOf = [](std::initializer_list<Column> columns, PlyType type) {
        return std::all_of(columns.begin(), columns.end(),
                           [type](const Column& c) { return c.property < 0 || c.type == type; });
    };
    const Column* p = layout.position;
    const Column* n = layout.normal;
    const Column* c = layout.color;
    // Absent columns count as matching because they are never read. With this flag set,
    // decodeBinary() takes the raw bytes without looking at a column's type, so one double among
    // the positions must clear it.
    layout.plainTypes = allOf({p[0], p[1], p[2], n[0], n[1], n[2], layout.radius}, PlyType::Float32) &&
                        allOf({c[0], c[1], c[2]}, PlyType::UInt8);

    // Comes last because appending() copies the layout and decides by the columns found above.
    return layout.appending(true);
}

PlyVertexLayout PlyVertexLayout::appending(bool withEstimates) const
{
    PlyVertexLayout layout = *this;
    layout.estimates = withEstimates;
    // The copy may come from a layout that already lists its additions; without this reset they
    // would be counted twice. For a file with only x, y and z, estimates give 12 + 3 + 4 = 19
    // bytes, and no estimates give 3.
    layout.appended.clear();
    layout.appendedBytes = 0;
    const auto append = [&](const auto& properties) {
        for (const Appended& a : properties) {
            PlyProperty p;
            p.name = a.name;
            p.type = a.type;
            layout.appended.push_back(p);
            layout.appendedBytes += plyTypeSize(a.type);
        }
    };
    if (layout.appendsNormals())
        append(appendedNormals);
    if (layout.appendsColors())
        append(appendedColors);
    if (layout.appendsRadii())
        append(appendedRadius);
    return layout;
}

int PlyVertexLayout::colorChannelOf(int property) const
{
    // The test for >= 0 keeps a property of -1 from matching the columns of a file without
    // colours.
    for (int c = 0; c < 3; ++c)
        if (color[c].property >= 0 && color[c].property == property)
            return c;
    return -1;
}

unsigned PlyVertexLayout::channelOf(PlyType type, double value)
{
    switch (type) {
    case PlyType::UInt8:
        return unsigned(value);
    case PlyType::UInt16:
        // The nearest of the 256 steps of 257: 0 stays 0 and 65535 becomes 255. 257 is odd, so no value lies
        // halfway between two steps.
        return (unsigned(value) + 128) / 257;
    case PlyType::Float32:
    case PlyType::Float64:
        // Written as a negation so that NaN gives 0 too; converting NaN to unsigned would be
        // undefined.
        if (!(value > 0.0))
            return 0;
        if (value >= 1.0)
            return 255;
        // Adding 0.5 before the cut rounds to the nearest channel: 0.5 gives 128.0 and so 128.
        return unsigned(value * 255.0 + 0.5);
    case PlyType::Int8:
    case PlyType::Int16:
    case PlyType::Int32:
    case PlyType::UInt32:
        break;
    }
    // 32-bit colours (char and short ones are refused) are the 8-bit channel in a wider type; a value out of
    // 0 to 255 clamps, as a float one out of 0 to 1 does.
    return value <= 0.0 ? 0u : value >= 255.0 ? 255u : unsigned(value);
}

double PlyVertexLayout::valueOf(PlyType type, unsigned channel)
{
    switch (type) {
    case PlyType::UInt16:
        // Channel 200 becomes 51400, and channelOf() gives (51400 + 128) / 257 = 200 again.
        return channel * 257.0;
    case PlyType::Float32:
        // Stored as the float nearest to channel / 255, which channelOf reads back as channel.
        return double(float(channel / 255.0));
    case PlyType::Float64:
        return channel / 255.0;
    default:
        return channel;
    }
}

PlyVertex PlyVertexLayout::decodeValues(const double* values) const
{
    PlyVertex v;
    v.position = {float(values[position[0].property]), float(values[position[1].property]),
                  float(values[position[2].property])};
    if (hasNormals())
        v.normal = {float(values[normal[0].property]), float(values[normal[1].property]),
                    float(values[normal[2].property])};
    if (hasRadii())
        v.radius = float(values[radius.property]);
    // Red 255, green 128 and blue 0 give 0xFFFF8000.
    if (hasColors())
        v.color = 0xFF000000u | channelOf(color[0].type, values[color[0].property]) << 16 |
                  channelOf(color[1].type, values[color[1].property]) << 8 |
                  channelOf(color[2].type, values[color[2].property]);
    return v;
}

void PlyVertexLayout::encodeBinary(const char* row, bool swapped, const PlyVertex& vertex, char* out) const
{
    // Copies the whole row first, so that only changed colours need writing below. row and out
    // must not overlap.
    std::memcpy(out, row, rowBytes);
    if (hasColors()) {
        // The comparison is made in channels, not stored values: a float 0.5 reads as 128, so a
        // wanted 128 leaves it alone, where valueOf() would store about 0.502.
        for (int c = 0; c < 3; ++c) {
            const Column& column = color[c];
            const unsigned wanted = channelOfColor(vertex.color, c);
            // A uchar channel is its byte. Any other keeps its bytes where it did not change: a float colour
            // read and written back stays the same float.
            if (column.type == PlyType::UInt8)
                out[column.offset] = char(wanted);
            else if (channelOf(column.type, plyLoad(row + column.offset, column.type, swapped)) != wanted)
                plyStore(out + column.offset, column.type, swapped, valueOf(column.type, wanted));
        }
    }
    // The additions start right after the file's own bytes, in the order of appending(). With all
    // of them, normals take bytes 0 to 11 from here, colours 12 to 14 and the radius 15 to 18.
    char* end = out + rowBytes;
    if (appendsNormals())
        for (int a = 0; a < 3; ++a, end += 4)
            plyStore(end, PlyType::Float32, swapped, vertex.normal[a]);
    if (appendsColors())
        for (int c = 0; c < 3; ++c)
            *end++ = char(channelOfColor(vertex.color, c));
    if (appendsRadii())
        plyStore(end, PlyType::Float32, swapped, vertex.radius);
}
