// Our own LAS reader and writer, because Debian packages no LAS library. It keeps every byte of the file and
// changes only the colours (and the fields that gaining colours changes), refuses a damaged file with the
// byte offset at fault, and reads at close to the speed of the disk.
#include "LasModel.h"

#include "DeviceTools.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlyProgress.h"
#include "PlyRowWriter.h"
#include "SurfelCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <vector>

namespace {

// Records encoded at a time in a write, between two looks at the progress.
constexpr std::size_t writeBlock = std::size_t(1) << 16;
// How many times the reading reports progress.
constexpr std::size_t progressGroups = 8;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

LasModel::LasModel(const LasHeader& header_) : header(header_), layout(header_) {}

LasModel::~LasModel() = default;

const QStringList& LasModel::suffixes()
{
    static const QStringList list = {QStringLiteral("las"), QStringLiteral("laz")};
    return list;
}

bool LasModel::takesPath(const QString& path)
{
    return suffixes().contains(QFileInfo(path).suffix().toLower());
}

std::unique_ptr<LasModel> LasModel::read(const QString& path, QString* error, const Progress& progress)
{
    if (progress)
        progress(0);
    QFile file(path);
    if (!DeviceTools::openModelFile(&file, error))
        return nullptr;
    const std::optional<LasHeader> header = LasHeader::read(&file, error);
    if (!header)
        return nullptr;
    if (header->pointCount() > std::numeric_limits<unsigned>::max()) {
        fail(error, QStringLiteral("%1 point records are more than an object holds (%2)")
                        .arg(header->pointCount())
                        .arg(std::numeric_limits<unsigned>::max()));
        return nullptr;
    }

    std::unique_ptr<LasModel> model(new LasModel(*header));
    auto object = std::make_unique<Object>(QFileInfo(path).completeBaseName());
    const std::uint64_t size = header->fileSize();
    try {
        model->data = std::make_unique_for_overwrite<char[]>(std::size_t(size));
        if (!model->load(file, object.get(), error, progress))
            return nullptr;
    } catch (const std::bad_alloc&) {
        fail(error, QStringLiteral("not enough memory for %1 bytes of data and %2 surfels")
                        .arg(size)
                        .arg(header->pointCount()));
        return nullptr;
    }
    object->getSurfelCollection()->setColorsFromFile(model->hasColors());
    model->object = std::move(object);
    return model;
}

bool LasModel::load(QFile& file, Object* target, QString* error, const Progress& progress)
{
    // Every byte is read, for a save to write back. The records are read on all cores, each run of them by
    // the core that makes the storage of their surfels and decodes them into it while it is in its cache:
    // reading, making and decoding overlap.
    const int descriptor = file.handle();
    std::atomic<int> readError{0};
    const auto readRange = [&](std::uint64_t from, std::uint64_t to) {
        if (const int failure =
                DeviceTools::readAt(descriptor, data.get() + from, std::size_t(to - from), from))
            readError = failure;
        return readError == 0;
    };
    const std::uint64_t start = header.pointOffset(), end = header.pointsEnd();
    if (!readRange(0, start) || !readRange(end, header.fileSize()))
        return fail(error, DeviceTools::readFailure(readError));
    const std::size_t count = pointCount(), length = layout.recordSize();
    const auto fill = [&](std::size_t first, SurfelInterface* surfels, std::size_t n) {
        if (!readRange(start + first * length, start + (first + n) * length))
            return;
        const char* records = data.get() + start + first * length;
        for (std::size_t i = 0; i < n; ++i) {
            surfels[i].setPosition(layout.position(records + i * length));
            surfels[i].setDiffuseColor(layout.color(records + i * length));
        }
    };
    // The progress is reported on this thread between groups of records, each large enough to keep every
    // core busy.
    const std::size_t group = std::max<std::size_t>(1, count / progressGroups);
    SurfelCollection* surfels = target->getSurfelCollection();
    PlyProgress report(progress, count, 10);
    report.reach(0);
    for (std::size_t first = 0; first < count && readError == 0; first += group) {
        const std::size_t n = std::min(group, count - first);
        surfels->addSurfels(unsigned(n), fill);
        report.reach(first + n);
    }
    if (readError != 0)
        return fail(error, DeviceTools::readFailure(readError));
    report.finish();
    return true;
}

std::unique_ptr<Object> LasModel::takeObject()
{
    return std::move(object);
}

bool LasModel::write(const QString& path, const Object& target, QString* error,
                     const Progress& progress) const
{
    if (progress)
        progress(0);
    const SurfelCollection* surfels = target.getSurfelCollection();
    if (surfels->getNofSurfels() != pointCount())
        return fail(error, QStringLiteral("the object has %1 surfels, the file %2 point records")
                               .arg(surfels->getNofSurfels())
                               .arg(pointCount()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write the file: %1").arg(file.errorString()));
    PlyRowWriter out(&file, PlyFormat::BinaryLittleEndian);
    const QByteArray written = header.writtenHeader();
    out.append(written.constData(), std::size_t(written.size()));
    const std::size_t headerSize = std::size_t(header.bytes().size());
    out.append(data.get() + headerSize, std::size_t(header.pointOffset()) - headerSize);
    const char* records = data.get() + header.pointOffset();
    const std::size_t count = pointCount(), length = layout.recordSize(), outSize = layout.writtenSize();
    PlyProgress report(progress, count, 0, 99);
    const std::size_t block = std::min(count, writeBlock);
    std::vector<unsigned> colors(block);
    std::vector<char> encoded(block * outSize);
    for (std::size_t first = 0; first < count; first += block) {
        const std::size_t n = std::min(block, count - first);
        for (std::size_t i = 0; i < n; ++i)
            colors[i] = surfels->getSurfel(unsigned(first + i))->getDiffuseColor();
        layout.encode(records + first * length, colors.data(), n, encoded.data());
        out.append(encoded.data(), n * outSize);
        report.reach(first + n);
    }
    const std::size_t end = std::size_t(header.pointsEnd());
    out.append(data.get() + end, std::size_t(header.fileSize()) - end);
    if (!out.flush())
        return fail(error, QStringLiteral("cannot write the file: %1").arg(out.errorString()));
    if (!file.commit())
        return fail(error, QStringLiteral("cannot write the file: %1").arg(file.errorString()));
    if (progress)
        progress(100);
    return true;
}
