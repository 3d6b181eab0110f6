#pragma once

#include "PlyHeader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Finds where the rows of one element of a binary file end, from the element's bytes handed over piece by
// piece, so that the bytes of an element can be kept or copied without being decoded. A row with lists is as
// long as its counts say; a negative count is refused. Only the counts are read: the walker never looks at
// the other values.
class PlyElementWalker final
{
public:
    // element must outlive the walker; swapped as plyFormatIsSwapped; start is the byte offset of the
    // element's first row in the file, for the messages.
    PlyElementWalker(const PlyElement& element, bool swapped, std::uint64_t start);

    // Walks over data[0, size), the bytes that follow those walked so far; returns how many of them belong
    // to the element. That is fewer than size when the element ends inside data, when a list count is cut by
    // the end of data (hand its bytes over again with more), or after a negative count (failed()).
    std::size_t walk(const char* data, std::size_t size);
    // Walks over size bytes without looking at them: only for elements without lists.
    std::size_t skip(std::uint64_t size);

    bool finished() const { return done; }
    // True after a negative list count.
    bool failed() const { return negative; }
    // Why the element is not finished: the negative count, or else the file ending after the bytes of the
    // last walk, naming the byte offset and the row ("byte offset 1200: the file ends inside vertex 31 of 100
    // ...").
    QString error() const;
    // The byte offset in the file of the next byte to walk.
    std::uint64_t offset() const { return position; }

private:
    void nextProperty();

    const PlyElement& element;
    const bool swapped;
    const std::uint64_t start;
    const bool lists;
    const std::size_t rowSize; // exact for an element without lists
    std::uint64_t position;
    std::uint64_t row = 0;
    std::size_t property = 0;
    std::uint64_t skipping = 0;  // bytes of the current value or list items still to walk over
    bool inList = false;         // skipping belongs to a list's items
    std::uint64_t listStart = 0; // offset of the count of the list being walked over
    std::uint64_t listCount = 0;
    std::size_t unwalked = 0; // bytes of a cut list count the last walk left
    double negativeCount = 0;
    bool done;
    bool negative = false;
};
