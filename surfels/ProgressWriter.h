#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>

// The progress items of a polygonization on a text stream (standard output), each preceded by the
// backspaces that take the previous item back on a terminal: the sampling stage's percentages (seven
// backspaces, the percent, "%   ") and the attribute stage's counts (fourteen backspaces, the count, "/", the
// total). A percentage is written and flushed at once, so that a long sampling shows how far it is. Counts
// come by the tens of thousands, one per vertex refined: they are collected and written in blocks, and the
// count's text is advanced in place rather than formatted anew. The stream must outlive the writer, which
// writes what it still holds when it is destroyed.
class ProgressWriter final
{
public:
    explicit ProgressWriter(std::ostream& stream);
    ~ProgressWriter();
    ProgressWriter(const ProgressWriter&) = delete;
    ProgressWriter& operator=(const ProgressWriter&) = delete;

    void writePercent(int percent);
    // Counts up to total from here on: the next count item is 1 "/" total.
    void startCount(int total);
    void writeNextCount();
    // Writes the counts collected so far.
    void flush();

private:
    void advanceCount();

    std::ostream& out;
    std::array<char, 4096> buffer;
    std::size_t used = 0;

    // The current count item: the backspaces, the count, "/" and the total.
    static constexpr std::size_t countStart = 14;
    std::array<char, countStart + 2 * 12 + 1> item;
    std::size_t slash = countStart + 1;
    std::size_t length = 0;
};
