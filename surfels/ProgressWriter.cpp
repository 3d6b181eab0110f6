/*
 * Builds progress text for a stream, where percentages go out at once while counts gather in a
 * buffer that is written as a block when full, before a percentage, or on destruction.
 */
#include "ProgressWriter.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace {

// The progress items overwrite the previous one in place on a terminal.
constexpr std::string_view sevenBackspaces = "\b\b\b\b\b\b\b";
constexpr std::string_view fourteenBackspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

} // namespace

ProgressWriter::ProgressWriter(std::ostream& stream) : out(stream)
{
    startCount(0);
}

ProgressWriter::~ProgressWriter()
{
    flush();
}

void ProgressWriter::writePercent(int percent)
{
    // Counts still held must reach the stream first, or they would appear after this later
    // percentage.
    flush();
    out << sevenBackspaces << percent << "%   " << std::flush;
}

void ProgressWriter::startCount(int total)
{
    // Counts already in the buffer stay there; only the item template is rebuilt, starting at 0
    // because writeNextCount advances before it copies.
    static_assert(fourteenBackspaces.size() == countStart);
    std::copy(fourteenBackspaces.begin(), fourteenBackspaces.end(), item.begin());
    item[countStart] = '0';
    slash = countStart + 1;
    item[slash] = '/';
    length = static_cast<std::size_t>(
        std::to_chars(item.data() + slash + 1, item.data() + item.size(), total).ptr - item.data());
}

void ProgressWriter::writeNextCount()
{
    advanceCount();
    if (length > buffer.size() - used)
        flush();
    std::copy_n(item.begin(), length, buffer.begin() + used);
    used += length;
}

// Adds one in decimal from the last digit leftwards: 129 becomes 130, while 99/120 turns into
// 00/120 and then 100/120.
void ProgressWriter::advanceCount()
{
    for (std::size_t d = slash; d-- > countStart;) {
        if (item[d] != '9') {
            ++item[d];
            return;
        }
        item[d] = '0';
    }
    // All nines became zeros: a leading 1 moves them and the rest of the item one place on.
    std::copy_backward(item.begin() + countStart, item.begin() + length, item.begin() + length + 1);
    item[countStart] = '1';
    ++slash;
    ++length;
}

void ProgressWriter::flush()
{
    // The stream itself is not flushed here, unlike in writePercent.
    if (used > 0)
        out.write(buffer.data(), static_cast<std::streamsize>(used));
    used = 0;
}
