#pragma once

#include "LasHeader.h"
#include "Vector3D.h"

#include <array>
#include <cstddef>

// How the point records of one LAS file become positions and colours, and how a record is written back with
// a new colour. A channel of 16 bits is read as value / 257 (rounded) and written as channel x 257; a channel
// that did not change keeps the file's value. Every byte of a record but its colour is written as it was;
// a record of a format without colours gains them where its written format has them (LasPointFormat). Const
// and thread-safe: readers decode blocks of records on several threads.
class LasPointLayout final
{
public:
    explicit LasPointLayout(const LasHeader& header);

    std::size_t recordSize() const { return size; }
    std::size_t writtenSize() const { return size + inserted; }
    bool hasColors() const { return colorOffset >= 0; }

    // The position of the record at record: its integers scaled and offset, less the header's shift.
    Vector3D position(const char* record) const;
    // The record's colour 0xAARRGGBB, opaque; opaque white in a format without colours.
    unsigned color(const char* record) const;
    // Writes the record at record to out (writtenSize bytes) with color.
    void encode(const char* record, unsigned color, char* out) const;

    // The positions and colours of count records from records, decoded on all cores.
    void decode(const char* records, std::size_t count, Vector3D* positions, unsigned* colors) const;
    // count records from records with colors to out (count x writtenSize bytes), encoded on all cores.
    void encode(const char* records, const unsigned* colors, std::size_t count, char* out) const;

private:
    std::size_t size;
    int colorOffset;
    std::size_t insertOffset, inserted;
    std::array<double, 3> scales, offsets;
};
