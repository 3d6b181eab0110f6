#pragma once

#include "PlyTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

class AsciiModel;
class BackgroundTask;
class LasModel;
class Object;
class PlyModel;

// The point model files the editor works with. Opening one reads it by its suffix (PLY: ascii, binary little
// or big endian; ASCII point files: .xyz .txt .asc .csv .pts; LAS 1.0 to 1.4: .las, and .laz to say that
// compressed files are not read; any other suffix as PLY), estimates the normals and radii it lacks, and
// puts its object in the scene, active; the file's model stays with the object, so that saving writes back
// everything the file held with the object's colours (and, in PLY, the estimates where the file had none).
// Reading, estimating and writing run as the background task's operations, with their progress in the status
// bar and its Cancel; the object read goes into the scene only once it is complete. Each object opened or
// saved keeps the path of its file and a fingerprint of its colours as the file holds them, so that the
// editor can tell whether colours would be lost. The scene owns the objects; this keeps only the models and
// records, and forgets them when their object leaves the scene.
class ModelFiles final : public QObject
{
    Q_OBJECT

public:
    // task runs the reading and writing; not owned, it must outlive this.
    explicit ModelFiles(BackgroundTask* task, QObject* parent = nullptr);
    ~ModelFiles() override;

    // The suffixes of the files open reads, lower case, and their patterns for a file dialog ("*.ply ...").
    static QStringList suffixes();
    static QString patterns();
    // The file dialog's filters for opening: every model file, each format's files, every file.
    static QStringList openFilters();

    // The opened object, in the scene and active. Null when the file cannot be read, with a message in
    // *error, and when the user cancels, with *error empty; the scene is then as it was.
    Object* open(const QString& path, QString* error);
    // Writes object (in the scene) to path: as PLY in format; or, when format is empty, in the format its
    // file came in (in the PLY format of a PLY file; an ASCII point file or a LAS file as one, except to a
    // path ending in .ply), otherwise as binary little-endian PLY. False with a message in *error, or with
    // *error empty when the user cancels; path is then as it was. The object and the scene must stay as they
    // are until this returns (the task keeps the window's input from them).
    bool save(Object* object, const QString& path, std::optional<PlyFormat> format, QString* error);
    // The PLY format the object's file came in, if it came from a PLY file.
    std::optional<PlyFormat> formatOf(const Object* object) const;
    // The file object was opened from or last saved to; null when it has none.
    QString pathOf(const Object* object) const;
    // Whether object's colours differ from those of its file (as opened or last saved); false for an object
    // with no file. Reads every colour of the object: it costs a pass over its surfels.
    bool colorsChanged(const Object* object) const;

    // The status line for a model whose size makes the Vomex tool's convolution gestures useless (its points
    // are at least 10 / S apart, S at most 10), naming its size; null for any other model. The editor never
    // rescales a model.
    static QString sizeHint(const Object& object);
    // Models smaller than this across (their box's diagonal) get the hint.
    static constexpr double smallModel = 20.0;

private:
    // The model of a file of any format read.
    using Model =
        std::variant<std::unique_ptr<PlyModel>, std::unique_ptr<AsciiModel>, std::unique_ptr<LasModel>>;
    struct File
    {
        Model model;                // holds null for an object that was saved but not opened
        std::uint64_t objectId = 0; // no object has 0
        QString path;
        std::uint64_t colors = 0; // colorFingerprint of the object as its file holds it
    };
    static Model readModel(const QString& path, QString* error, const std::function<void(int)>& progress);
    // The record of object, if it is the object the record was made for; null otherwise.
    const File* fileOf(const Object* object) const;
    void forgetRemoved();
    // A hash of the object's colours in surfel order.
    static std::uint64_t colorFingerprint(const Object& object);

    BackgroundTask* task;
    std::map<const Object*, File> files;
};
