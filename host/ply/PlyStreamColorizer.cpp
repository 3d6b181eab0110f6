#include "PlyStreamColorizer.h"

#include "DeviceTools.h"
#include "PlyElementWalker.h"
#include "PlyProgress.h"
#include "PlyRowWriter.h"
#include "StringTools.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t copyBlock = std::size_t(1) << 20;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

PlyStreamColorizer::PlyStreamColorizer(std::unique_ptr<QFile> input_, PlyHeader header_,
                                       PlyVertexLayout layout_)
    : input(std::move(input_)), header(std::move(header_)), layout(layout_.appending(false))
{
}

PlyStreamColorizer::~PlyStreamColorizer() = default;

std::unique_ptr<PlyStreamColorizer> PlyStreamColorizer::open(const QString& path, QString* error)
{
    auto file = std::make_unique<QFile>(path);
    if (!DeviceTools::openModelFile(file.get(), error))
        return nullptr;
    std::optional<PlyHeader> header = PlyHeader::read(file.get(), error);
    if (!header)
        return nullptr;
    std::optional<PlyVertexLayout> layout = PlyVertexLayout::of(*header, error);
    if (!layout || !header->checkDataSize(std::uint64_t(file->size() - header->size()), error))
        return nullptr;
    return std::unique_ptr<PlyStreamColorizer>(
        new PlyStreamColorizer(std::move(file), std::move(*header), std::move(*layout)));
}

bool PlyStreamColorizer::colorize(const QString& output, const ColorChunk& colorChunk, QString* error,
                                  std::size_t chunkVertices, const Progress& progress)
{
    writeFailed = false;
    if (format() == PlyFormat::Ascii)
        return fail(error, QStringLiteral("an ascii file is coloured in memory, not streamed"));
    if (progress)
        progress(0);
    const std::uint64_t dataSize = std::uint64_t(input->size() - header.size());
    // Without lists the file's length is known from the header: a file with bytes to spare is refused before
    // anything is written, rather than after copying all of it.
    std::uint64_t exact = 0;
    bool known = true;
    for (const PlyElement& e : header.elements()) {
        known = known && !e.hasLists();
        exact += e.count * e.minimumRowSize();
    }
    if (known && exact != dataSize)
        return fail(error, QStringLiteral("byte offset %1: %2 bytes after the last element")
                               .arg(std::uint64_t(header.size()) + exact)
                               .arg(StringTools::groupedDigits(dataSize - exact)));
    if (!input->seek(header.size()))
        return fail(error, QStringLiteral("cannot read the file: %1").arg(input->errorString()));

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return failWriting(error, file.errorString());
    PlyRowWriter out(&file, format());
    const QByteArray headerText = header.text(format(), layout.element(), layout.appendedProperties());
    out.append(headerText.constData(), std::size_t(headerText.size()));
    PlyProgress report(progress, dataSize, 0, 99);
    const std::vector<PlyElement>& elements = header.elements();
    const std::size_t chunk = std::max<std::size_t>(chunkVertices, 1);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const bool done = int(i) == layout.element() ? colorVertices(out, colorChunk, chunk, report, error)
                                                     : copyElement(elements[i], out, report, error);
        if (!done)
            return false;
    }
    if (input->pos() != input->size())
        return fail(error, QStringLiteral("byte offset %1: %2 bytes after the last element")
                               .arg(input->pos())
                               .arg(StringTools::groupedDigits(input->size() - input->pos())));
    if (!out.flush())
        return failWriting(error, out.errorString());
    if (!file.commit())
        return failWriting(error, file.errorString());
    if (progress)
        progress(100);
    return true;
}

bool PlyStreamColorizer::failWriting(QString* error, const QString& reason)
{
    writeFailed = true;
    return fail(error, QStringLiteral("cannot write the file: %1").arg(reason));
}

bool PlyStreamColorizer::copyElement(const PlyElement& element, PlyRowWriter& out, PlyProgress& report,
                                     QString* error)
{
    PlyElementWalker walker(element, plyFormatIsSwapped(format()), std::uint64_t(input->pos()));
    std::vector<char> buffer(copyBlock);
    std::size_t held = 0; // bytes at the front of buffer read but not yet walked over
    while (!walker.finished() && !walker.failed()) {
        const std::size_t read = std::size_t(
            DeviceTools::readFully(input.get(), buffer.data() + held, qint64(buffer.size() - held)));
        if (read == 0)
            return fail(error, walker.error());
        held += read;
        const std::size_t taken = walker.walk(buffer.data(), held);
        out.append(buffer.data(), taken);
        std::memmove(buffer.data(), buffer.data() + taken, held - taken);
        held -= taken;
        report.reach(walker.offset() - std::uint64_t(header.size()));
    }
    if (walker.failed())
        return fail(error, walker.error());
    // What was read beyond the element belongs to the next one.
    return input->seek(input->pos() - qint64(held)) ||
           fail(error, QStringLiteral("cannot read the file: %1").arg(input->errorString()));
}

bool PlyStreamColorizer::colorVertices(PlyRowWriter& out, const ColorChunk& colorChunk,
                                       std::size_t chunkVertices, PlyProgress& report, QString* error)
{
    const PlyElement& element = header.elements()[layout.element()];
    const std::uint64_t count = element.count;
    const std::uint64_t start = std::uint64_t(input->pos());
    const bool swapped = plyFormatIsSwapped(format());
    const std::size_t chunk = std::size_t(std::min<std::uint64_t>(chunkVertices, count));
    const std::size_t rowSize = layout.rowSize(), outSize = rowSize + layout.appendedSize();
    std::vector<char> rows(chunk * rowSize);
    std::vector<Vector3D> positions(chunk), normals(layout.hasNormals() ? chunk : 0);
    std::vector<unsigned> colors(chunk);
    for (std::uint64_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(chunk, count - first));
        const std::size_t read =
            std::size_t(DeviceTools::readFully(input.get(), rows.data(), qint64(n * rowSize)));
        if (read != n * rowSize) {
            PlyElementWalker walker(element, swapped, start);
            walker.skip(first * rowSize + read);
            return fail(error, walker.error());
        }
        layout.decodeBinary(rows.data(), n, swapped, [&](std::size_t i, const PlyVertex& v) {
            positions[i] = v.position;
            if (!normals.empty())
                normals[i] = v.normal;
            colors[i] = v.color;
        });
        PlyChunk handed;
        handed.first = first;
        handed.count = n;
        handed.positions = positions.data();
        handed.normals = normals.empty() ? nullptr : normals.data();
        handed.colors = colors.data();
        if (!colorChunk(handed))
            return fail(error, QStringLiteral("cancelled at vertex %1 of %2")
                                   .arg(StringTools::groupedDigits(first + 1))
                                   .arg(StringTools::groupedDigits(count)));
        PlyVertex v;
        for (std::size_t i = 0; i < n; ++i) {
            v.color = colors[i];
            layout.encodeBinary(rows.data() + i * rowSize, swapped, v, out.append(outSize));
        }
        report.reach(start - std::uint64_t(header.size()) + (first + n) * rowSize);
    }
    return true;
}
