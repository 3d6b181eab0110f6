#include "LasPointLayout.h"

#include "ParallelFor.h"

#include <QtEndian>

#include <cstring>

namespace {

unsigned channelOf(quint16 value)
{
    // The nearest of the 256 steps of 257: 0 stays 0 and 65535 becomes 255. 257 is odd, so no value lies
    // halfway between two steps.
    return (unsigned(value) + 128) / 257;
}

// Records one thread decodes or encodes at a time.
constexpr std::size_t parallelGrain = 4096;

unsigned channelOfColor(unsigned color, int channel)
{
    return color >> (16 - 8 * channel) & 0xFFu;
}

} // namespace

LasPointLayout::LasPointLayout(const LasHeader& header)
    : size(header.recordLength()), colorOffset(header.pointFormat().colorOffset),
      insertOffset(header.pointFormat().insertOffset), inserted(header.pointFormat().insertSize)
{
    for (int a = 0; a < 3; ++a) {
        scales[a] = header.scale(a);
        // The shift is taken off the offset once rather than off every coordinate.
        offsets[a] = header.offset(a) - header.shift()[a];
    }
}

Vector3D LasPointLayout::position(const char* record) const
{
    Vector3D p;
    for (int a = 0; a < 3; ++a)
        p[a] = float(double(qFromLittleEndian<qint32>(record + 4 * a)) * scales[a] + offsets[a]);
    return p;
}

unsigned LasPointLayout::color(const char* record) const
{
    if (colorOffset < 0)
        return 0xFFFFFFFFu;
    const char* rgb = record + colorOffset;
    return 0xFF000000u | channelOf(qFromLittleEndian<quint16>(rgb)) << 16 |
           channelOf(qFromLittleEndian<quint16>(rgb + 2)) << 8 |
           channelOf(qFromLittleEndian<quint16>(rgb + 4));
}

void LasPointLayout::encode(const char* record, unsigned color, char* out) const
{
    if (colorOffset >= 0) {
        std::memcpy(out, record, size);
        for (int c = 0; c < 3; ++c) {
            const unsigned wanted = channelOfColor(color, c);
            char* channel = out + colorOffset + 2 * c;
            if (channelOf(qFromLittleEndian<quint16>(channel)) != wanted)
                qToLittleEndian(quint16(wanted * 257), channel);
        }
        return;
    }
    std::memcpy(out, record, insertOffset);
    char* added = out + insertOffset;
    for (int c = 0; c < 3; ++c)
        qToLittleEndian(quint16(channelOfColor(color, c) * 257), added + 2 * c);
    // Near infrared, which the file did not have.
    std::memset(added + 6, 0, inserted - 6);
    std::memcpy(added + inserted, record + insertOffset, size - insertOffset);
}

void LasPointLayout::decode(const char* records, std::size_t count, Vector3D* positions,
                            unsigned* colors) const
{
    parallelFor(count, parallelGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            positions[i] = position(records + i * size);
            colors[i] = color(records + i * size);
        }
    });
}

void LasPointLayout::encode(const char* records, const unsigned* colors, std::size_t count, char* out) const
{
    parallelFor(count, parallelGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            encode(records + i * size, colors[i], out + i * writtenSize());
    });
}
