/*
 * Reads point model files into scene objects, writes objects back, and remembers which file
 * belongs to which object. Opening picks a reader by suffix on the background task's worker,
 * estimates missing normals and radii there, then records the model and hands the object to the
 * scene once the task has returned. Saving looks that record up to choose the model that writes,
 * and refreshes its path and colour fingerprint after a successful write. Records are keyed by
 * object address and confirmed by object id, so a stale one counts as none; a change of the
 * scene's contents prunes them.
 */
#include "ModelFiles.h"

#include "AsciiModel.h"
#include "BackgroundTask.h"
#include "LasModel.h"
#include "NormalEstimator.h"
#include "Object.h"
#include "PlyModel.h"
#include "Scene.h"
#include "StatusBar.h"
#include "StringTools.h"
#include "SurfelCollection.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

void showStatus(const QString& text)
{
    StatusBar::getInstance()->showMessage(text, 0);
}

// The formats the editor reads, each with the suffixes of its files.
struct FileFormat
{
    QString name;
    QStringList suffixes;
};

// Built once, on the first call. The order here is also the order of the suffix list and of the
// filters in the open dialog.
const std::vector<FileFormat>& fileFormats()
{
    static const std::vector<FileFormat> formats = {
        {QStringLiteral("PLY point models"), {QStringLiteral("ply")}},
        {QStringLiteral("ASCII point files"), AsciiModel::suffixes()},
        {QStringLiteral("LAS point clouds"), LasModel::suffixes()},
    };
    return formats;
}

// Suffixes xyz and txt become "*.xyz *.txt", the form a Qt file dialog expects between the
// parentheses of a filter.
QString patternsOf(const QStringList& suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns.join(QLatin1Char(' '));
}

// Only the part after the last dot counts, in either case: "scan.v2.PLY" names a PLY file.
bool namesPly(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("ply"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList ModelFiles::suffixes()
{
    QStringList all;
    for (const FileFormat& format : fileFormats())
        all << format.suffixes;
    return all;
}

QString ModelFiles::patterns()
{
    return patternsOf(suffixes());
}

QStringList ModelFiles::openFilters()
{
    QStringList filters = {QStringLiteral("Point models (%1)").arg(patterns())};
    for (const FileFormat& format : fileFormats())
        filters << QStringLiteral("%1 (%2)").arg(format.name, patternsOf(format.suffixes));
    return filters << QStringLiteral("All files (*)");
}

// On failure the variant holds a null pointer, so callers must test the pointer and not just which
// alternative is held. PLY comes last because it also takes the suffixes that neither other reader
// claims.
ModelFiles::Model ModelFiles::readModel(const QString& path, QString* error,
                                        const std::function<void(int)>& progress)
{
    if (AsciiModel::takesPath(path)) {
        if (std::unique_ptr<AsciiModel> model = AsciiModel::read(path, error, progress))
            return model;
        return {};
    }
    if (LasModel::takesPath(path))
        return LasModel::read(path, error, progress);
    return PlyModel::read(path, error, progress);
}

ModelFiles::ModelFiles(BackgroundTask* task_, QObject* parent) : QObject(parent), task(task_)
{
    connect(Scene::getInstance(), &Scene::contentsChanged, this, &ModelFiles::forgetRemoved);
}

ModelFiles::~ModelFiles() = default;

// An address found in the scene is not enough to keep a record: a new object may have been
// allocated where a deleted one was, and only the id tells them apart.
void ModelFiles::forgetRemoved()
{
    Scene* scene = Scene::getInstance();
    // Erasing yields the next iterator, so the loop steps forward itself only when it keeps a
    // record.
    for (auto it = files.begin(); it != files.end();) {
        // The object may be deleted: it is only looked at once the scene says it is still there.
        if (!scene->containsObject(it->first) || it->first->getId() != it->second.objectId)
            it = files.erase(it);
        else
            ++it;
    }
}

// The worker fills the locals below through references. Nothing reaches the scene or the records
// until the cancel and failure checks have passed, so an early return simply destroys what was
// read.
Object* ModelFiles::open(const QString& path, QString* error)
{
    const QString name = QFileInfo(path).fileName();
    QString reason;
    Model model;
    std::unique_ptr<Object> object;
    // The object is made on the worker and touched here only once the worker is done with it.
    const auto outcome =
        task->run(QStringLiteral("Reading %1 ...").arg(name), [&](BackgroundTask::Progress& progress) {
            // Reading takes the first 40 percent of the progress and estimating the rest; a file
            // that has both normals and radii goes straight to 100.
            model = readModel(path, &reason, progress.step(0, 40));
            bool normals = false, radii = false;
            // The same code serves all three model types. A null model leaves object null, which
            // is how a failed read is recognised after the task.
            std::visit(
                [&](auto& read) {
                    if (!read)
                        return;
                    object = read->takeObject();
                    normals = read->hasNormals();
                    radii = read->hasRadii();
                },
                model);
            if (!object)
                return;
            if (!normals || !radii) {
                // At least one of the two is missing here, so the last case means radii alone. A
                // file with normals but no radii gets only radii estimated and keeps its own
                // normals.
                const auto what = !normals && !radii ? NormalEstimator::Estimate::NormalsAndRadii
                                  : !normals         ? NormalEstimator::Estimate::Normals
                                                     : NormalEstimator::Estimate::Radii;
                progress.showMessage(QStringLiteral("Estimating the %1 of %2 ...")
                                         .arg(what == NormalEstimator::Estimate::NormalsAndRadii
                                                  ? QStringLiteral("normals and radii")
                                              : what == NormalEstimator::Estimate::Normals
                                                  ? QStringLiteral("normals")
                                                  : QStringLiteral("radii"),
                                              name));
                NormalEstimator::estimate(*object, what, progress.step(40, 100));
            }
            progress.report(100);
        });
    // Checked before the object, since a cancel during estimating comes after the object was made.
    // The empty error lets the caller tell a cancel from a failure.
    if (outcome == BackgroundTask::Outcome::Cancelled) {
        showStatus(QStringLiteral("Cancelled: %1 was not opened").arg(name));
        if (error)
            error->clear();
        return nullptr;
    }
    if (!object) {
        if (error)
            *error = name + QStringLiteral(": ") + reason;
        return nullptr;
    }
    QString summary =
        QStringLiteral("Opened %1: %2 surfels")
            .arg(name, StringTools::groupedDigits(object->getSurfelCollection()->getNofSurfels()));
    // The pointer held is not null here, as the object was taken from it. A shift of 500000,
    // 4000000, 0 is shown as "less 500000 4000000 0", without decimals or exponents.
    if (const auto* las = std::get_if<std::unique_ptr<LasModel>>(&model)) {
        // A float holds projected coordinates of millions of units only to a metre or so.
        const std::array<double, 3>& shift = (*las)->fileHeader().shift();
        if (shift != std::array<double, 3>{})
            summary += QStringLiteral(", shown at the file's coordinates less %1 %2 %3")
                           .arg(shift[0], 0, 'f', 0)
                           .arg(shift[1], 0, 'f', 0)
                           .arg(shift[2], 0, 'f', 0);
    }
    Object* added = object.release();
    // Recorded before the object is added, so that whatever reacts to the addition can already
    // find its path and colours. The scene owns the object from the next line on.
    files[added] = {std::move(model), added->getId(), path, colorFingerprint(*added)};
    Scene::getInstance()->addObject(added, true, true);
    const QString hint = sizeHint(*added);
    showStatus(hint.isNull() ? summary : hint);
    return added;
}

// The object must be alive if a record exists at its address, because its id is read. The pointer
// returned is valid until that record is erased.
const ModelFiles::File* ModelFiles::fileOf(const Object* object) const
{
    const auto it = files.find(object);
    if (it == files.end() || it->second.objectId != object->getId())
        return nullptr;
    return &it->second;
}

std::optional<PlyFormat> ModelFiles::formatOf(const Object* object) const
{
    const File* file = fileOf(object);
    if (!file || !std::holds_alternative<std::unique_ptr<PlyModel>>(file->model))
        return std::nullopt;
    // Null for an object that was saved but never opened: its record holds an empty model, which
    // the variant counts as the PLY alternative.
    const PlyModel* ply = std::get<std::unique_ptr<PlyModel>>(file->model).get();
    if (!ply)
        return std::nullopt;
    return ply->format();
}

QString ModelFiles::pathOf(const Object* object) const
{
    const File* file = fileOf(object);
    return file ? file->path : QString();
}

// Compares against the colours as they are now, so an object painted and then painted back to its
// old colours counts as unchanged.
bool ModelFiles::colorsChanged(const Object* object) const
{
    const File* file = fileOf(object);
    return file && file->colors != colorFingerprint(*object);
}

// The surfels' order matters as well as their colours. An object without surfels gives the
// starting value.
std::uint64_t ModelFiles::colorFingerprint(const Object& object)
{
    // FNV-1a over the four bytes of each colour.
    std::uint64_t hash = 14695981039346656037ull;
    const SurfelCollection* surfels = object.getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const unsigned color = surfels->getSurfel(i)->getDiffuseColor();
        for (int byte = 0; byte < 4; ++byte) {
            // Takes the lowest byte first, whatever the machine's byte order: 0x00112233 feeds 33,
            // 22, 11, 00. The multiplication wraps modulo 2^64, as the hash intends.
            hash ^= (color >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

bool ModelFiles::save(Object* object, const QString& path, std::optional<PlyFormat> format, QString* error)
{
    const QString name = QFileInfo(path).fileName();
    const File* file = fileOf(object);
    const PlyModel* ply = nullptr;
    const AsciiModel* ascii = nullptr;
    const LasModel* las = nullptr;
    // A PLY model writes whatever the path or format. An ASCII or LAS model is used only when no
    // format is asked for and the path does not end in .ply; otherwise all three pointers stay
    // null and a PLY model is made from the object.
    if (file && std::holds_alternative<std::unique_ptr<PlyModel>>(file->model)) {
        ply = std::get<std::unique_ptr<PlyModel>>(file->model).get();
    } else if (file && !format && !namesPly(path)) {
        if (const auto* model = std::get_if<std::unique_ptr<AsciiModel>>(&file->model))
            ascii = model->get();
        else if (const auto* lasModel = std::get_if<std::unique_ptr<LasModel>>(&file->model))
            las = lasModel->get();
    }
    QString reason;
    bool written = false;
    const auto outcome =
        task->run(QStringLiteral("Writing %1 ...").arg(name), [&](BackgroundTask::Progress& progress) {
            // Any other object, or an ASCII or LAS one saved as PLY, is written as PLY of its surfels.
            std::unique_ptr<PlyModel> ofObject;
            // The made model is owned outside the block below, so that this pointer to it stays
            // valid through the write.
            const PlyModel* saved = ply;
            if (!saved && !ascii && !las) {
                ofObject = PlyModel::ofObject(*object, &reason);
                if (!ofObject)
                    return;
                saved = ofObject.get();
            }
            written = ascii ? ascii->write(path, *object, &reason, progress.step(0, 100))
                      : las ? las->write(path, *object, &reason, progress.step(0, 100))
                            : saved->write(path, *object, format.value_or(saved->format()), &reason,
                                           PlyModel::Estimates::Write, progress.step(0, 100));
        });
    // Returns before the record is touched, so it goes on describing the file as last opened or
    // saved.
    if (outcome == BackgroundTask::Outcome::Cancelled) {
        showStatus(QStringLiteral("Cancelled: %1 is as it was").arg(name));
        if (error)
            error->clear();
        return false;
    }
    if (!written && error)
        *error = reason;
    showStatus(written ? QStringLiteral("Saved %1").arg(name)
                       : QStringLiteral("Could not save %1").arg(name));
    if (written) {
        // Creates an empty record when there is none. Its id 0 matches no object, so the check
        // below fills in new and stale records alike. A matching record keeps its model: an object
        // opened from ASCII and saved as PLY can still be written as ASCII later.
        File& record = files[object];
        // A record left by an earlier object at this address is not this object's.
        if (record.objectId != object->getId())
            record = File{Model{}, object->getId(), {}, 0};
        record.path = path;
        record.colors = colorFingerprint(*object);
    }
    return written;
}

QString ModelFiles::sizeHint(const Object& object)
{
    const SurfelCollection* surfels = object.getSurfelCollection();
    constexpr float huge = std::numeric_limits<float>::max();
    // The box starts inside out, so the first finite position sets both corners.
    Vector3D low(huge, huge, huge), high(-huge, -huge, -huge);
    bool any = false;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const Vector3D p = surfels->getSurfel(i)->getPosition();
        if (!isFinite(p))
            continue;
        any = true;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    if (!any)
        return {};
    // A box of 3 by 4 by 12 has a diagonal of 13 and gets the hint; one of 12 by 16 by 0 measures
    // exactly 20 and does not.
    const double across = low.distance(high);
    if (across >= smallModel)
        return {};
    return QStringLiteral("%1 is %2 units across: the Vomex tool lays convolution points at least 1 unit "
                          "apart (10 / S, S at most 10), too far apart on it. Its other gestures work at any "
                          "size; the editor does not rescale models.")
        .arg(object.getName())
        .arg(across, 0, 'g', 3);
}
