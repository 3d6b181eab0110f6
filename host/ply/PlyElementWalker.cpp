/*
 * Tracks how far the bytes of one binary PLY element reach. Without lists the rows have a fixed
 * size, so walking is arithmetic on the position; with lists a state machine steps through values,
 * reading the list counts alone. Its place (row, property, bytes left to skip) survives between
 * calls, so data may be cut inside a value or a list's items. The error text is built from that
 * same state.
 */
#include "PlyElementWalker.h"

#include "StringTools.h"

#include <algorithm>

PlyElementWalker::PlyElementWalker(const PlyElement& element_, bool swapped_, std::uint64_t start_)
    : element(element_), swapped(swapped_), start(start_), lists(element_.hasLists()),
      rowSize(element_.minimumRowSize()), position(start_),
      done(element_.count == 0 || element_.properties.empty())
{
}

std::size_t PlyElementWalker::skip(std::uint64_t size)
{
    if (done)
        return 0;
    // The product cannot overflow: the header's sizes were checked against the file's length.
    const std::uint64_t end = start + element.count * rowSize;
    // Stops at the element's end: with 10 rows of 12 bytes and 100 bytes walked, a size of 50
    // takes 20.
    const std::uint64_t taken = std::min(size, end - position);
    position += taken;
    done = position == end;
    return std::size_t(taken);
}

std::size_t PlyElementWalker::walk(const char* data, std::size_t size)
{
    if (!lists)
        return skip(size);
    std::size_t taken = 0;
    unwalked = 0;
    while (taken < size && !done && !negative) {
        // Skipped bytes may span calls: a list of 3 four-byte items leaves 12 to skip, and if 5
        // are at hand, the next walk starts with 7.
        if (skipping > 0) {
            const std::uint64_t n = std::min<std::uint64_t>(skipping, size - taken);
            skipping -= n;
            taken += std::size_t(n);
            if (skipping == 0)
                nextProperty();
            continue;
        }
        const PlyProperty& p = element.properties[property];
        if (!p.isList) {
            skipping = plyTypeSize(p.type);
            continue;
        }
        const std::size_t countSize = plyTypeSize(p.countType);
        // A cut count is left untaken, so position stays at its first byte and the caller must
        // pass those bytes again.
        if (size - taken < countSize) {
            unwalked = size - taken;
            break;
        }
        const double count = plyLoad(data + taken, p.countType, swapped);
        // Row and property stay put here, so error() can still name the offending list.
        if (count < 0) {
            negative = true;
            negativeCount = count;
            listStart = position + taken;
            break;
        }
        listStart = position + taken;
        listCount = std::uint64_t(count);
        taken += countSize;
        skipping = listCount * plyTypeSize(p.type);
        inList = true;
        // An empty list has no items to skip, so the branch above would not advance past it.
        if (skipping == 0)
            nextProperty();
    }
    position += taken;
    return taken;
}

void PlyElementWalker::nextProperty()
{
    inList = false;
    if (++property < element.properties.size())
        return;
    property = 0;
    done = ++row == element.count;
}

QString PlyElementWalker::error() const
{
    const QString name = QString::fromLatin1(element.name);
    if (negative)
        return QStringLiteral("byte offset %1: the list %2 of %3 %4 has the negative count %5")
            .arg(listStart)
            .arg(QString::fromLatin1(element.properties[property].name), name)
            .arg(StringTools::groupedDigits(row + 1))
            .arg(negativeCount);
    if (done)
        return {};
    if (inList)
        return QStringLiteral(
                   "byte offset %1: the list %2 of %3 %4, %5 items from byte offset %6, runs past the "
                   "end of the file")
            .arg(position)
            .arg(QString::fromLatin1(element.properties[property].name), name)
            .arg(StringTools::groupedDigits(row + 1))
            .arg(StringTools::groupedDigits(listCount))
            .arg(listStart);
    // Fixed-size rows are not counted while skipping, so the row comes from the position: 30 bytes
    // into rows of 12 is index 2, reported as row 3.
    const std::uint64_t current = lists ? row : (position - start) / rowSize;
    QString where =
        QStringLiteral("byte offset %1: the file ends inside %2 %3 of %4 (element at header line %5")
            .arg(position + unwalked)
            .arg(name)
            .arg(StringTools::groupedDigits(current + 1))
            .arg(StringTools::groupedDigits(element.count))
            .arg(element.line);
    if (!lists)
        where += QStringLiteral(": rows of %1 bytes from byte offset %2")
                     .arg(StringTools::groupedDigits(rowSize))
                     .arg(start);
    return where + ')';
}
