#include "PlyRowWriter.h"

#include "DeviceTools.h"

#include <QIODevice>

#include <algorithm>

namespace {
constexpr qsizetype bufferSize = qsizetype(1) << 20;
}

PlyRowWriter::PlyRowWriter(QIODevice* device_, PlyFormat format, QByteArray lineEnd_)
    : device(device_), target(format), swapped(plyFormatIsSwapped(format)), lineEnd(std::move(lineEnd_))
{
    buffer.reserve(bufferSize + 4096);
}

void PlyRowWriter::separate()
{
    if (rowStarted)
        buffer += ' ';
    rowStarted = true;
}

void PlyRowWriter::binary(const char* bytes, PlyType type, bool fromSwapped)
{
    if (target == PlyFormat::Ascii)
        return number(type, plyLoad(bytes, type, fromSwapped));
    const std::size_t size = plyTypeSize(type);
    char* out = append(size);
    if (fromSwapped == swapped)
        std::copy(bytes, bytes + size, out);
    else
        std::reverse_copy(bytes, bytes + size, out);
}

void PlyRowWriter::token(std::string_view token, PlyType type)
{
    if (target == PlyFormat::Ascii) {
        separate();
        buffer.append(token.data(), qsizetype(token.size()));
        return;
    }
    double value = 0;
    plyParse(token, type, &value);
    number(type, value);
}

void PlyRowWriter::number(PlyType type, double value)
{
    if (target != PlyFormat::Ascii)
        return plyStore(append(plyTypeSize(type)), type, swapped, value);
    separate();
    char text[plyMaxTokenSize];
    buffer.append(text, plyPrint(text, type, value) - text);
}

void PlyRowWriter::endRow()
{
    if (target == PlyFormat::Ascii)
        buffer += lineEnd;
    rowStarted = false;
    flushWhenFull();
}

std::size_t PlyRowWriter::binaryRow(const PlyElement& element, const char* bytes, bool fromSwapped)
{
    const char* at = bytes;
    for (const PlyProperty& p : element.properties) {
        if (!p.isList) {
            binary(at, p.type, fromSwapped);
            at += plyTypeSize(p.type);
            continue;
        }
        const std::size_t items = std::size_t(plyLoad(at, p.countType, fromSwapped));
        binary(at, p.countType, fromSwapped);
        at += plyTypeSize(p.countType);
        for (std::size_t i = 0; i < items; ++i, at += plyTypeSize(p.type))
            binary(at, p.type, fromSwapped);
    }
    endRow();
    return std::size_t(at - bytes);
}

void PlyRowWriter::textRow(const PlyElement& element, const std::vector<std::string_view>& tokens)
{
    std::size_t at = 0;
    for (const PlyProperty& p : element.properties) {
        if (!p.isList) {
            token(tokens[at++], p.type);
            continue;
        }
        double items = 0;
        plyParse(tokens[at], p.countType, &items);
        token(tokens[at++], p.countType);
        for (std::size_t i = 0; i < std::size_t(items); ++i)
            token(tokens[at++], p.type);
    }
    endRow();
}

char* PlyRowWriter::append(std::size_t size)
{
    if (buffer.size() + qsizetype(size) > bufferSize && !buffer.isEmpty())
        flush();
    const qsizetype old = buffer.size();
    buffer.resize(old + qsizetype(size));
    return buffer.data() + old;
}

void PlyRowWriter::append(const char* bytes, std::size_t size)
{
    if (qsizetype(size) < bufferSize) {
        std::copy(bytes, bytes + size, append(size));
        return;
    }
    if (flush() && !DeviceTools::writeAll(device, bytes, qint64(size), &reason))
        failed = true;
}

void PlyRowWriter::flushWhenFull()
{
    if (buffer.size() >= bufferSize)
        flush();
}

bool PlyRowWriter::flush()
{
    if (!failed && !buffer.isEmpty() &&
        !DeviceTools::writeAll(device, buffer.constData(), buffer.size(), &reason))
        failed = true;
    buffer.resize(0); // keeps the capacity
    return !failed;
}

QString PlyRowWriter::errorString() const
{
    return failed ? reason : device->errorString();
}
