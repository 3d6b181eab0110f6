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
#include <limits>
#include <new>

namespace {

// Records decoded, or written, between two looks at the progress.
constexpr std::size_t progressBlock = std::size_t(1) << 18;
// Records one thread decodes at a time.
constexpr std::size_t decodeGrain = 8192;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

LasModel::LasModel(const LasHeader& header_) : header(header_), layout(header_) {}

LasModel::~LasModel() = default;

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
        // One read for all of it: the least a reader can do, and the bytes a save writes back.
        if (!file.seek(0) || file.read(model->data.get(), qint64(size)) != qint64(size)) {
            fail(error, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
            return nullptr;
        }
        model->decode(object.get(), progress);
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

void LasModel::decode(Object* target, const Progress& progress) const
{
    SurfelCollection* surfels = target->getSurfelCollection();
    const std::size_t count = pointCount();
    for (std::size_t i = 0; i < count; ++i)
        surfels->addSurfel(false);
    PlyProgress report(progress, count, 10);
    report.reach(0);
    const char* records = data.get() + header.pointOffset();
    const std::size_t length = layout.recordSize();
    for (std::size_t first = 0; first < count; first += progressBlock) {
        const std::size_t n = std::min(progressBlock, count - first);
        parallelFor(n, decodeGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = first + begin; i < first + end; ++i) {
                const char* record = records + i * length;
                SurfelInterface* s = surfels->getSurfel(unsigned(i));
                s->setPosition(layout.position(record));
                s->setDiffuseColor(layout.color(record));
            }
        });
        report.reach(first + n);
    }
    report.finish();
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
    for (std::size_t i = 0; i < count; ++i) {
        layout.encode(records + i * length, surfels->getSurfel(unsigned(i))->getDiffuseColor(),
                      out.append(outSize));
        if (i % progressBlock == 0)
            report.reach(i);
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
