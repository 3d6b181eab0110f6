#pragma once

#include "LasTestFiles.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cmath>
#include <cstdint>

// The tiles of a made-up airborne survey, for the batch command's share tests, the cluster test and the array
// job benchmark: tiles of 100 x 100 units side by side in rows of eight, each holding points scattered over
// rolling ground, as a binary little-endian PLY file with normals and radii (which the batch command colours
// as it streams) or as a LAS 1.2 file of point format 1 (no colours). The same tile and count give the same
// bytes; surveyScene() colours part of every tile and leaves the rest to the file.
namespace survey {

inline constexpr double tileSide = 100.0;

struct GroundPoint
{
    double x, y, z;
    float nx, ny, nz;
};

// Point i of tile: a fixed-seed scatter over the tile, on ground whose height is a sum of two waves.
inline GroundPoint groundPoint(int tile, std::uint32_t i)
{
    std::uint64_t h = (std::uint64_t(tile) << 32 | i) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    const double u = double(h & 0xFFFFFF) / 0x1000000, v = double(h >> 40) / 0x1000000;
    const double x = (tile % 8 + u) * tileSide, y = (tile / 8 + v) * tileSide;
    const double dzdx = 0.4 * std::cos(x / 30), dzdy = -0.3 * std::sin(y / 20);
    const double z = 12 * std::sin(x / 30) + 6 * std::cos(y / 20);
    const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
    return {x, y, z, float(-dzdx / length), float(-dzdy / length), float(1 / length)};
}

inline QByteArray tilePly(int tile, std::uint32_t points)
{
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\ncomment survey tile " +
                       QByteArray::number(tile) + "\nelement vertex " + QByteArray::number(points) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
                       "property float ny\nproperty float nz\nproperty float radius\nend_header\n";
    const qsizetype header = bytes.size();
    bytes.resize(header + qsizetype(points) * 28);
    char* at = bytes.data() + header;
    for (std::uint32_t i = 0; i < points; ++i) {
        const GroundPoint p = groundPoint(tile, i);
        for (float value : {float(p.x), float(p.y), float(p.z), p.nx, p.ny, p.nz, 0.8f}) {
            qToLittleEndian(value, at);
            at += 4;
        }
    }
    return bytes;
}

inline QByteArray tileLas(int tile, std::uint32_t points)
{
    LasTestFile f;
    f.format = 1;
    f.scale = {0.001, 0.001, 0.001};
    QByteArray bytes = lasBytes(f);
    las_test::putAt(bytes, 107, points);
    las_test::putAt(bytes, 111, points);
    const double x0 = tile % 8 * tileSide, y0 = tile / 8 * tileSide;
    for (const auto& [offset, value] :
         {std::pair{179, x0 + tileSide}, std::pair{187, x0}, std::pair{195, y0 + tileSide},
          std::pair{203, y0}, std::pair{211, 18.0}, std::pair{219, -18.0}})
        las_test::putAt(bytes, offset, value);
    bytes.reserve(bytes.size() + qsizetype(points) * 28);
    for (std::uint32_t i = 0; i < points; ++i) {
        const GroundPoint p = groundPoint(tile, i);
        for (double c : {p.x, p.y, p.z})
            las_test::put(bytes, std::int32_t(std::lround(c * 1000)));
        las_test::put(bytes, std::uint16_t(i & 0xFFFF)); // intensity
        las_test::put(bytes, std::uint8_t(0x09));        // return 1 of 1
        las_test::put(bytes, std::uint8_t(2));           // ground
        las_test::put(bytes, std::int8_t(0));            // scan angle rank
        las_test::put(bytes, std::uint8_t(0));           // user data
        las_test::put(bytes, std::uint16_t(tile));       // point source
        las_test::put(bytes, double(i) * 1e-5);          // GPS time
    }
    return bytes;
}

// A scene that colours every tile of up to eight rows of eight in part: a red band over the left 30 units of
// each column of tiles and a marble band over 20 units of each row, joined by a balanced tree of unions.
inline QByteArray surveyScene()
{
    QByteArray tree;
    QList<int> level;
    int id = 1;
    for (int band = 0; band < 16; ++band) {
        const bool column = band < 8;
        const double x = column ? band * tileSide : 0, y = column ? 0 : (band - 8) * tileSide + 60;
        tree += QByteArray::number(id) + " -1 -1 primitive block " + (column ? "Column" : "Row") +
                QByteArray::number(band % 8) + ' ' + QByteArray::number(x) + ' ' + QByteArray::number(y) +
                " -20 " + (column ? "30 800" : "800 20") + " 40 " + (column ? "red" : "marble") + '\n';
        level.append(id++);
    }
    while (level.size() > 1) {
        QList<int> next;
        for (qsizetype i = 0; i < level.size(); i += 2) {
            tree += QByteArray::number(id) + ' ' + QByteArray::number(level[i]) + ' ' +
                    QByteArray::number(level[i + 1]) + " operator union U" + QByteArray::number(id) + '\n';
            next.append(id++);
        }
        level = next;
    }
    return "TEXTURES\n1 SimpleColorTexture red 255 0 0\n"
           "1 PerlinNoiseColorTexture marble 200 30 0 0 60 220 0.3 16 8 0.2 1.8 0\n0 \nVTT\n" +
           tree + "0\n";
}

} // namespace survey
