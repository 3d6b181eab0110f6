#include "LasStreamColorizer.h"

#include "DeviceTools.h"
#include "PlyProgress.h"
#include "PlyRowWriter.h"

#include <QSaveFile>

#include <algorithm>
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

LasStreamColorizer::LasStreamColorizer(std::unique_ptr<QFile> input_, const LasHeader& header_)
    : input(std::move(input_)), header(header_), layout(header_)
{
}

LasStreamColorizer::~LasStreamColorizer() = default;

std::unique_ptr<LasStreamColorizer> LasStreamColorizer::open(const QString& path, QString* error)
{
    auto file = std::make_unique<QFile>(path);
    if (!DeviceTools::openModelFile(file.get(), error))
        return nullptr;
    const std::optional<LasHeader> header = LasHeader::read(file.get(), error);
    if (!header)
        return nullptr;
    return std::unique_ptr<LasStreamColorizer>(new LasStreamColorizer(std::move(file), *header));
}

bool LasStreamColorizer::readFully(char* into, std::size_t size, QString* error)
{
    if (DeviceTools::readFully(input.get(), into, qint64(size)) == qint64(size))
        return true;
    // The header was checked against the file's size when it was opened: the file has since changed.
    return fail(error,
                QStringLiteral("byte offset %1: the file ends %2 bytes early: it changed since it was opened")
                    .arg(input->pos())
                    .arg(header.fileSize() - std::uint64_t(input->pos())));
}

bool LasStreamColorizer::colorize(const QString& output, const ColorChunk& colorChunk, QString* error,
                                  std::size_t chunkPoints, const Progress& progress)
{
    writeFailed = false;
    if (progress)
        progress(0);
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return failWriting(error, file.errorString());
    PlyRowWriter out(&file, PlyFormat::BinaryLittleEndian);
    const QByteArray written = header.writtenHeader();
    out.append(written.constData(), std::size_t(written.size()));
    PlyProgress report(progress, header.fileSize(), 0, 99);
    if (!copy(std::uint64_t(header.bytes().size()), header.pointOffset(), out, report, error) ||
        !colorRecords(out, colorChunk, std::max<std::size_t>(chunkPoints, 1), report, error) ||
        !copy(header.pointsEnd(), header.fileSize(), out, report, error))
        return false;
    if (!out.flush())
        return failWriting(error, out.errorString());
    if (!file.commit())
        return failWriting(error, file.errorString());
    if (progress)
        progress(100);
    return true;
}

bool LasStreamColorizer::failWriting(QString* error, const QString& reason)
{
    writeFailed = true;
    return fail(error, QStringLiteral("cannot write the file: %1").arg(reason));
}

bool LasStreamColorizer::copy(std::uint64_t from, std::uint64_t to, PlyRowWriter& out, PlyProgress& report,
                              QString* error)
{
    if (!input->seek(qint64(from)))
        return fail(error, QStringLiteral("cannot read the file: %1").arg(input->errorString()));
    std::vector<char> buffer(std::size_t(std::min<std::uint64_t>(copyBlock, to - from)));
    for (std::uint64_t at = from; at < to;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(buffer.size(), to - at));
        if (!readFully(buffer.data(), n, error))
            return false;
        out.append(buffer.data(), n);
        at += n;
        report.reach(at);
    }
    return true;
}

bool LasStreamColorizer::colorRecords(PlyRowWriter& out, const ColorChunk& colorChunk,
                                      std::size_t chunkPoints, PlyProgress& report, QString* error)
{
    const std::uint64_t count = header.pointCount();
    if (!input->seek(qint64(header.pointOffset())))
        return fail(error, QStringLiteral("cannot read the file: %1").arg(input->errorString()));
    const std::size_t chunk = std::size_t(std::min<std::uint64_t>(chunkPoints, count));
    const std::size_t length = layout.recordSize(), outSize = layout.writtenSize();
    std::vector<char> records(chunk * length), written(chunk * outSize);
    std::vector<Vector3D> positions(chunk);
    std::vector<unsigned> colors(chunk);
    for (std::uint64_t first = 0; first < count; first += chunk) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(chunk, count - first));
        if (!readFully(records.data(), n * length, error))
            return false;
        layout.decode(records.data(), n, positions.data(), colors.data());
        LasChunk handed;
        handed.first = first;
        handed.count = n;
        handed.positions = positions.data();
        handed.colors = colors.data();
        if (!colorChunk(handed))
            return fail(error, QStringLiteral("cancelled at point %1 of %2").arg(first + 1).arg(count));
        layout.encode(records.data(), colors.data(), n, written.data());
        out.append(written.data(), n * outSize);
        report.reach(header.pointOffset() + (first + n) * length);
    }
    return true;
}
