// Our own PLY reader and writer, because none of the libraries Debian packages keeps what a coloured model
// must give back. Measured on files with comments, faces, lists and properties of their own: a tensor-based
// reader reorders the properties it does not know and drops the comments and every other element; an asset
// importer writes corrupt binary colours; a visualisation toolkit drops the normals and crashes on a short
// ascii row; a point cloud library renames the fields. This one keeps the file's bytes and changes only the
// colours, refuses a damaged file with the line or byte offset at fault, and reads at close to the speed of
// the disk.
#include "PlyModel.h"

#include "DeviceTools.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlyElementWalker.h"
#include "PlyProgress.h"
#include "PlyRowWriter.h"
#include "PlyTextReader.h"
#include "StringTools.h"
#include "SurfelCollection.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <vector>

namespace {

// Rows decoded between two looks at the progress.
constexpr std::size_t progressBlock = 16384;
// How many times reading the rows of a binary file reports progress.
constexpr std::size_t progressGroups = 8;
// Rows encoded at a time in a save of a binary file, between two looks at the progress, in parts of
// encodePart rows spread over the cores.
constexpr std::size_t writeBlock = std::size_t(1) << 16;
constexpr std::size_t encodePart = 4096;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

PlyVertex vertexOf(const SurfelInterface& surfel)
{
    PlyVertex v;
    v.position = surfel.getPosition();
    v.normal = surfel.getNormal();
    v.radius = surfel.getRadius();
    v.color = surfel.getDiffuseColor();
    return v;
}

void setSurfel(SurfelInterface* surfel, const PlyVertex& v)
{
    surfel->setPosition(v.position);
    surfel->setNormal(v.normal);
    surfel->setRadius(v.radius);
    surfel->setDiffuseColor(v.color);
}

} // namespace

PlyModel::PlyModel(PlyHeader header_, PlyVertexLayout layout_)
    : header(std::move(header_)), layout(std::move(layout_))
{
}

PlyModel::~PlyModel() = default;

std::unique_ptr<PlyModel> PlyModel::read(const QString& path, QString* error, const Progress& progress)
{
    if (progress)
        progress(0);
    QFile file(path);
    if (!DeviceTools::openModelFile(&file, error))
        return nullptr;
    std::optional<PlyHeader> header = PlyHeader::read(&file, error);
    if (!header)
        return nullptr;
    std::optional<PlyVertexLayout> layout = PlyVertexLayout::of(*header, error);
    if (!layout)
        return nullptr;
    const std::uint64_t dataSize = std::uint64_t(file.size() - header->size());
    if (!header->checkDataSize(dataSize, error))
        return nullptr;
    const PlyElement& vertices = header->elements()[layout->element()];
    if (vertices.count > std::numeric_limits<unsigned>::max()) {
        fail(error, QStringLiteral("header line %1: %2 vertices are more than an object holds (%3)")
                        .arg(vertices.line)
                        .arg(StringTools::groupedDigits(vertices.count))
                        .arg(StringTools::groupedDigits(std::numeric_limits<unsigned>::max())));
        return nullptr;
    }

    std::unique_ptr<PlyModel> model(new PlyModel(std::move(*header), std::move(*layout)));
    auto object = std::make_unique<Object>(QFileInfo(path).completeBaseName());
    try {
        model->data = std::make_unique_for_overwrite<char[]>(std::size_t(dataSize));
        model->dataSize = std::size_t(dataSize);
        const bool read = model->format() == PlyFormat::Ascii
                              ? model->readText(file, object.get(), error, progress)
                              : model->readBinary(file.handle(), object.get(), error, progress);
        if (!read)
            return nullptr;
        object->getSurfelCollection()->setColorsFromFile(model->hasColors());
    } catch (const std::bad_alloc&) {
        fail(error, QStringLiteral("not enough memory for %1 bytes of data and %2 surfels")
                        .arg(StringTools::groupedDigits(dataSize))
                        .arg(StringTools::groupedDigits(model->vertexCount())));
        return nullptr;
    }
    model->object = std::move(object);
    return model;
}

std::unique_ptr<PlyModel> PlyModel::ofObject(const Object& object, QString* error)
{
    // Written as a file and read back, the model is made by the same checks as any file's.
    const SurfelCollection* surfels = object.getSurfelCollection();
    const unsigned count = surfels->getNofSurfels();
    QTemporaryFile file;
    if (!file.open()) {
        fail(error, QStringLiteral("cannot write a temporary file: %1").arg(file.errorString()));
        return nullptr;
    }
    QByteArray bytes = QByteArrayLiteral("ply\nformat binary_little_endian 1.0\nelement vertex ") +
                       QByteArray::number(count) +
                       QByteArrayLiteral("\nproperty float x\nproperty float y\nproperty float z\n"
                                         "property float nx\nproperty float ny\nproperty float nz\n"
                                         "property float radius\nend_header\n");
    const qsizetype headerSize = bytes.size();
    constexpr int valuesPerRow = 7;
    bytes.resize(headerSize + qsizetype(count) * valuesPerRow * qsizetype(sizeof(float)));
    char* row = bytes.data() + headerSize;
    for (unsigned i = 0; i < count; ++i) {
        const SurfelInterface* s = surfels->getSurfel(i);
        const Vector3D p = s->getPosition(), n = s->getNormal();
        const float values[valuesPerRow] = {p.x(), p.y(), p.z(), n.x(), n.y(), n.z(), s->getRadius()};
        for (float v : values) {
            qToLittleEndian(v, row);
            row += sizeof(float);
        }
    }
    QString reason;
    if (!DeviceTools::writeAll(&file, bytes.constData(), bytes.size(), &reason) || !file.flush()) {
        fail(error, QStringLiteral("cannot write a temporary file: %1")
                        .arg(reason.isEmpty() ? file.errorString() : reason));
        return nullptr;
    }
    std::unique_ptr<PlyModel> model = read(file.fileName(), error);
    if (model)
        model->takeObject();
    return model;
}

bool PlyModel::readBinary(int descriptor, Object* target, QString* error, const Progress& progress)
{
    // Every byte is read into data, once, for a save to write back. The vertex rows are read on all cores,
    // each run of them by the core that makes the storage of their surfels and decodes them into it while it
    // is in its cache: reading, making and decoding overlap. That needs to know where the rows lie before
    // the bytes in front of them are read: where every element before the vertices has rows of one size.
    // Elsewhere all bytes are read first.
    const std::uint64_t headerSize = std::uint64_t(header.size());
    std::atomic<int> readError{0};
    const auto readData = [&](std::size_t from, std::size_t to) {
        if (const int failure =
                DeviceTools::readAt(descriptor, data.get() + from, to - from, headerSize + from))
            readError = failure;
        return readError == 0;
    };
    const std::vector<PlyElement>& elements = header.elements();
    const bool rowsAtKnownPlace = std::none_of(elements.begin(), elements.begin() + layout.element(),
                                               [](const PlyElement& e) { return e.hasLists(); });
    std::size_t fixedStart = 0;
    for (int i = 0; i < layout.element(); ++i)
        fixedStart += std::size_t(elements[i].count) * elements[i].minimumRowSize();
    const std::size_t rowSize = layout.rowSize(), count = vertexCount();
    const bool allRead = rowsAtKnownPlace
                             ? readData(0, fixedStart) && readData(fixedStart + count * rowSize, dataSize)
                             : readData(0, dataSize);
    if (!allRead)
        return fail(error, DeviceTools::readFailure(readError));

    const bool swapped = plyFormatIsSwapped(format());
    // Where each element ends is known only once the lists before it are walked over: all of them are checked
    // before the first surfel is made. The vertex rows have no lists, so their bytes are not looked at.
    std::size_t offset = 0;
    for (const PlyElement& e : elements) {
        PlyElementWalker walker(e, swapped, headerSize + offset);
        const std::size_t size = walker.walk(data.get() + offset, dataSize - offset);
        if (!walker.finished())
            return fail(error, walker.error());
        spans.push_back({offset, size, 0});
        offset += size;
    }
    if (offset != dataSize)
        return fail(error, QStringLiteral("byte offset %1: %2 bytes after the last element")
                               .arg(headerSize + offset)
                               .arg(StringTools::groupedDigits(dataSize - offset)));

    const std::size_t rowsStart = spans[layout.element()].offset;
    const auto fill = [&](std::size_t first, SurfelInterface* surfels, std::size_t n) {
        const std::size_t from = rowsStart + first * rowSize;
        if (rowsAtKnownPlace && !readData(from, from + n * rowSize))
            return;
        layout.decodeBinary(data.get() + from, n, swapped,
                            [surfels](std::size_t i, const PlyVertex& v) { setSurfel(&surfels[i], v); });
    };
    // The progress is reported on this thread between groups of rows, each large enough to keep every core
    // busy.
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

bool PlyModel::readText(QFile& file, Object* target, QString* error, const Progress& progress)
{
    // One read for all of it, the bytes a save writes back; the rows are parsed from there.
    if (file.read(data.get(), qint64(dataSize)) != qint64(dataSize))
        return fail(error, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    std::uint64_t rows = 0;
    for (const PlyElement& e : header.elements())
        rows += e.count;
    PlyProgress report(progress, rows, 10);
    report.reach(0);
    std::uint64_t done = 0;
    PlyTextReader reader(data.get(), dataSize, header.lineCount() + 1);
    SurfelCollection* surfels = target->getSurfelCollection();
    for (std::size_t i = 0; i < header.elements().size(); ++i) {
        const PlyElement& e = header.elements()[i];
        Span span{reader.offset(), 0, reader.lineNumber()};
        const bool vertices = int(i) == layout.element();
        for (std::uint64_t row = 0; row < e.count; ++row) {
            if (!reader.readRow(e, row, error))
                return false;
            if (vertices)
                setSurfel(surfels->addSurfel(false), layout.decodeValues(reader.values().data()));
            if (++done % progressBlock == 0)
                report.reach(done);
        }
        span.size = reader.offset() - span.offset;
        spans.push_back(span);
    }
    if (!reader.atEnd(error))
        return false;
    trailer = {reader.offset(), dataSize - reader.offset(), reader.lineNumber()};
    report.finish();
    return true;
}

std::unique_ptr<Object> PlyModel::takeObject()
{
    return std::move(object);
}

unsigned PlyModel::vertexCount() const
{
    return unsigned(header.elements()[layout.element()].count);
}

bool PlyModel::write(const QString& path, const Object& source, PlyFormat target, QString* error,
                     Estimates estimates, const Progress& progress) const
{
    if (progress)
        progress(0);
    const unsigned surfels = source.getSurfelCollection()->getNofSurfels();
    if (surfels != vertexCount())
        return fail(error, QStringLiteral("the object has %1 surfels, the file %2 vertices")
                               .arg(StringTools::groupedDigits(surfels))
                               .arg(StringTools::groupedDigits(vertexCount())));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("cannot write the file: %1").arg(file.errorString()));
    const PlyVertexLayout saved = layout.appending(estimates == Estimates::Write);
    PlyRowWriter out(&file, target, header.lineEnd());
    const QByteArray headerText = header.text(target, saved.element(), saved.appendedProperties());
    out.append(headerText.constData(), std::size_t(headerText.size()));
    for (int i = 0; i < int(spans.size()); ++i) {
        if (i == layout.element())
            writeVertices(out, saved, source, progress);
        else
            writeElement(out, i);
    }
    if (format() == PlyFormat::Ascii && target == PlyFormat::Ascii)
        out.append(data.get() + trailer.offset, trailer.size);
    if (!out.flush())
        return fail(error, QStringLiteral("cannot write the file: %1").arg(out.errorString()));
    // The last report comes before the file takes path's place, so that a report that throws leaves path as
    // it was.
    if (progress)
        progress(100);
    if (!file.commit())
        return fail(error, QStringLiteral("cannot write the file: %1").arg(file.errorString()));
    return true;
}

void PlyModel::writeElement(PlyRowWriter& out, int index) const
{
    const PlyElement& e = header.elements()[index];
    const Span& span = spans[index];
    const char* bytes = data.get() + span.offset;
    if (format() == out.format())
        return out.append(bytes, span.size);
    if (format() != PlyFormat::Ascii) {
        const bool swapped = plyFormatIsSwapped(format());
        for (std::uint64_t row = 0; row < e.count; ++row)
            bytes += out.binaryRow(e, bytes, swapped);
        return;
    }
    // Read before, so every row is there and well-formed.
    PlyTextReader reader(bytes, span.size, span.line);
    for (std::uint64_t row = 0; row < e.count; ++row) {
        reader.readRow(e, row, nullptr);
        out.textRow(e, reader.tokens());
    }
}

void PlyModel::writeVertices(PlyRowWriter& out, const PlyVertexLayout& saved, const Object& source,
                             const Progress& progress) const
{
    const PlyElement& e = header.elements()[layout.element()];
    const Span& span = spans[layout.element()];
    const SurfelCollection* surfels = source.getSurfelCollection();
    const std::size_t count = vertexCount();
    const bool swapped = plyFormatIsSwapped(format());
    PlyProgress report(progress, count, 0, 99);

    if (format() == out.format() && format() != PlyFormat::Ascii) {
        // The rows are encoded on all cores a block at a time, into one of two buffers in turn, while one of
        // the threads writes the block before from the other: encoding and writing overlap.
        const std::size_t in = saved.rowSize(), outSize = in + saved.appendedSize();
        const char* rows = data.get() + span.offset;
        const std::size_t block = std::min(count, writeBlock);
        std::vector<char> buffers[2] = {std::vector<char>(block * outSize),
                                        std::vector<char>(block * outSize)};
        std::size_t waiting = 0; // bytes of the block encoded last, still to be written
        for (std::size_t first = 0, turn = 0; first < count || waiting > 0; first += block, turn ^= 1) {
            const std::size_t n = first < count ? std::min(block, count - first) : 0;
            char* encoded = buffers[turn].data();
            const char* written = buffers[turn ^ 1].data();
            // Item 0 writes the block before; item p encodes part p - 1 of this one.
            parallelFor((n + encodePart - 1) / encodePart + 1, 1, [&](std::size_t begin, std::size_t end) {
                for (std::size_t item = begin; item < end; ++item) {
                    if (item == 0) {
                        out.append(written, waiting);
                        continue;
                    }
                    const std::size_t from = (item - 1) * encodePart, to = std::min(n, from + encodePart);
                    for (std::size_t i = from; i < to; ++i)
                        saved.encodeBinary(rows + (first + i) * in, swapped,
                                           vertexOf(*surfels->getSurfel(unsigned(first + i))),
                                           encoded + i * outSize);
                }
            });
            waiting = n * outSize;
            report.reach(std::min(first, count));
        }
        return;
    }

    // Any other pair of formats goes value by value, each colour channel compared with the file's.
    const std::vector<PlyProperty>& properties = e.properties;
    std::vector<int> channels(properties.size(), -1);
    std::vector<std::size_t> offsets(properties.size());
    for (std::size_t p = 0, offset = 0; p < properties.size(); offset += plyTypeSize(properties[p++].type)) {
        channels[p] = layout.colorChannelOf(int(p));
        offsets[p] = offset;
    }
    const bool text = format() == PlyFormat::Ascii;
    PlyTextReader reader(data.get() + span.offset, span.size, span.line);
    std::vector<double> loaded(properties.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PlyVertex v = vertexOf(*surfels->getSurfel(unsigned(i)));
        const char* row = data.get() + span.offset + i * layout.rowSize();
        if (text)
            reader.readRow(e, i, nullptr);
        else
            for (std::size_t p = 0; p < properties.size(); ++p)
                loaded[p] = plyLoad(row + offsets[p], properties[p].type, swapped);
        const std::vector<double>& values = text ? reader.values() : loaded;
        const auto differs = [&](std::size_t p) {
            return channels[p] >= 0 && PlyVertexLayout::channelOf(properties[p].type, values[p]) !=
                                           PlyVertexLayout::channelOfColor(v.color, channels[p]);
        };
        bool changed = !saved.appendedProperties().empty();
        for (std::size_t p = 0; p < properties.size() && !changed; ++p)
            changed = differs(p);
        if (text && out.format() == PlyFormat::Ascii && !changed) {
            out.append(reader.line().data(), reader.line().size());
            continue;
        }
        for (std::size_t p = 0; p < properties.size(); ++p) {
            const PlyType type = properties[p].type;
            if (differs(p))
                out.number(type, PlyVertexLayout::valueOf(
                                     type, PlyVertexLayout::channelOfColor(v.color, channels[p])));
            else if (text)
                out.token(reader.tokens()[p], type);
            else
                out.binary(row + offsets[p], type, swapped);
        }
        if (saved.appendsNormals())
            for (int a = 0; a < 3; ++a)
                out.number(PlyType::Float32, v.normal[a]);
        if (saved.appendsColors())
            for (int c = 0; c < 3; ++c)
                out.number(PlyType::UInt8, PlyVertexLayout::channelOfColor(v.color, c));
        if (saved.appendsRadii())
            out.number(PlyType::Float32, v.radius);
        out.endRow();
        if (i % progressBlock == 0)
            report.reach(i);
    }
}
