#pragma once

#include "PlyHeader.h"
#include "Vector3D.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What one vertex row gives a surfel. A file without normals, radii or colours leaves the surfel's defaults.
struct PlyVertex
{
    Vector3D position;
    Vector3D normal{0.0f, 0.0f, 1.0f};
    float radius = 1.0f;
    unsigned color = 0xFFFFFFFFu; // 0xAARRGGBB, always opaque
};

// Where the vertex element of a header keeps what a surfel needs, and what a save appends to it: red green
// blue (uchar) where the file has no colours and, if the save writes estimates, nx ny nz (float) where it has
// no normals (neither nx ny nz nor normal_x normal_y normal_z) and radius (float) where it has none; in the
// order nx ny nz, red green blue, radius, after the file's own properties. Decodes binary rows at fixed
// offsets and writes them back with new colours, keeping every other byte.
class PlyVertexLayout final
{
public:
    struct Column
    {
        int property = -1; // index in the vertex element, -1 where the file has no such property
        PlyType type = PlyType::Float32;
        std::size_t offset = 0; // in a binary row
    };

    // The layout of header's vertex element. Empty, with a message naming the header line in *error (if not
    // null), when there is no vertex element, it lacks x, y or z, has a list property (lists are not read in
    // vertices), has some but not all of the normals' three names (nx ny nz, or normal_x normal_y normal_z
    // where there is no nx, ny or nz) or of a colour's, or a colour of type char or short.
    static std::optional<PlyVertexLayout> of(const PlyHeader& header, QString* error);

    int element() const { return vertexElement; }
    bool hasNormals() const { return normal[0].property >= 0; }
    bool hasRadii() const { return radius.property >= 0; }
    bool hasColors() const { return color[0].property >= 0; }
    // The same layout for a save that appends the normals and radii the file lacks (estimates) or not. The
    // layout of() makes appends them.
    PlyVertexLayout appending(bool estimates) const;
    bool appendsNormals() const { return !hasNormals() && estimates; }
    bool appendsColors() const { return !hasColors(); }
    bool appendsRadii() const { return !hasRadii() && estimates; }

    // Bytes of a binary row as the file has it, and of what a save appends to it.
    std::size_t rowSize() const { return rowBytes; }
    std::size_t appendedSize() const { return appendedBytes; }
    const std::vector<PlyProperty>& appendedProperties() const { return appended; }
    // Which channel (0 red, 1 green, 2 blue) the vertex property of index property holds, or -1.
    int colorChannelOf(int property) const;

    // Calls sink(i, PlyVertex) for each of the count binary rows at rows, i from 0.
    template <typename Sink>
    void decodeBinary(const char* rows, std::size_t count, bool swapped, Sink&& sink) const
    {
        if (plainTypes)
            swapped ? decode<true, true>(rows, count, sink) : decode<false, true>(rows, count, sink);
        else
            swapped ? decode<true, false>(rows, count, sink) : decode<false, false>(rows, count, sink);
    }
    // The vertex of a text row: values holds one value per property of the vertex element.
    PlyVertex decodeValues(const double* values) const;

    // Writes the binary row of the file at row to out, as it was but for the colour channels that differ
    // from vertex.color, followed by the appended properties taken from vertex. out has room for rowSize() +
    // appendedSize() bytes.
    void encodeBinary(const char* row, bool swapped, const PlyVertex& vertex, char* out) const;

    // A colour channel (0 to 255) of a value of type: uchar as it is, ushort from 0 to 65535 (value / 257,
    // rounded), int and uint as a channel clamped to 0 to 255, float and double from 0 to 1 (clamped).
    static unsigned channelOf(PlyType type, double value);
    // The value of type that stands for channel: ushort channel x 257, float and double channel / 255, the
    // others channel as it is. channelOf gives channel back.
    static double valueOf(PlyType type, unsigned channel);
    // The channel of 0xAARRGGBB: 0 red, 1 green, 2 blue.
    static unsigned channelOfColor(unsigned argb, int channel)
    {
        return (argb >> (16 - 8 * channel)) & 0xFFu;
    }

private:
    PlyVertexLayout() = default;

    // A value of column as a float, a colour channel of column; with Plain, of a float or a uchar column.
    template <bool Swapped, bool Plain> static float load(const char* row, const Column& column)
    {
        if constexpr (Plain)
            return plyLoadRaw<float>(row + column.offset, Swapped);
        return float(plyLoad(row + column.offset, column.type, Swapped));
    }
    template <bool Swapped, bool Plain> static unsigned loadChannel(const char* row, const Column& column)
    {
        if constexpr (Plain)
            return std::uint8_t(row[column.offset]);
        return channelOf(column.type, plyLoad(row + column.offset, column.type, Swapped));
    }
    template <bool Swapped, bool Plain, typename Sink>
    void decode(const char* rows, std::size_t count, Sink& sink) const
    {
        const bool normals = hasNormals(), radii = hasRadii(), colors = hasColors();
        for (std::size_t i = 0; i < count; ++i) {
            const char* row = rows + i * rowBytes;
            PlyVertex v;
            v.position = {load<Swapped, Plain>(row, position[0]), load<Swapped, Plain>(row, position[1]),
                          load<Swapped, Plain>(row, position[2])};
            if (normals)
                v.normal = {load<Swapped, Plain>(row, normal[0]), load<Swapped, Plain>(row, normal[1]),
                            load<Swapped, Plain>(row, normal[2])};
            if (radii)
                v.radius = load<Swapped, Plain>(row, radius);
            if (colors)
                v.color = 0xFF000000u | loadChannel<Swapped, Plain>(row, color[0]) << 16 |
                          loadChannel<Swapped, Plain>(row, color[1]) << 8 |
                          loadChannel<Swapped, Plain>(row, color[2]);
            sink(i, v);
        }
    }

    int vertexElement = -1;
    Column position[3];
    Column normal[3];
    Column color[3];
    Column radius;
    std::size_t rowBytes = 0;
    // Whether the positions, normals and radii are floats and the colours uchar, the types of most files,
    // which decode without a conversion.
    bool plainTypes = false;
    bool estimates = true;
    std::size_t appendedBytes = 0;
    std::vector<PlyProperty> appended;
};
