#pragma once

#include "LasHeader.h"
#include "LasPointLayout.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class Object;
class QFile;

// A point model read from a LAS file (versions 1.0 to 1.4, point formats 0 to 10, uncompressed) with every
// byte the file held, so that a save gives the file back with the object's colours: the public header, every
// VLR and EVLR, every byte of every point record, waveform data and whatever else follows the records. The
// records are written in the file's point format when it has colours, otherwise in the nearest one that has
// (LasPointFormat), the header following (LasHeader::writtenHeader). A LAS file has no normals or radii: the
// editor estimates them, and they stay in memory, never written. Read only in memory: the file's bytes are
// kept beside the object's surfels. LasStreamColorizer colours a file too large for memory.
class LasModel final
{
public:
    // Percentages from 0 to 100, rising; called on the reading or writing thread.
    using Progress = std::function<void(int)>;

    // Reads the file at path and makes its object: one surfel per point record in file order, at the
    // record's position (LasPointLayout), named after the file (its name without the last suffix), its
    // surfels marked as coloured by the file when the point format has colours. Null on any failure, with a
    // message in *error (if not null): the messages of LasHeader::read, which refuses a damaged file before
    // anything is allocated for its points. progress, if set, follows the reading.
    static std::unique_ptr<LasModel> read(const QString& path, QString* error, const Progress& progress = {});
    // The suffixes of LAS files, lower case, without the point: .laz too, so that a compressed file reaches
    // read, which says that it is not read.
    static const QStringList& suffixes();
    // Whether path names a LAS file by its suffix (in any case).
    static bool takesPath(const QString& path);
    ~LasModel();
    LasModel(const LasModel&) = delete;
    LasModel& operator=(const LasModel&) = delete;

    // The object read; the caller owns it. Null after the first call. The model needs no object to live on:
    // write takes the one to save.
    std::unique_ptr<Object> takeObject();

    // Writes the file back to path with object's colours, through a temporary file that replaces path only
    // when all of it is written (path may be the file read). object must have one surfel per point record in
    // the file's order, as read made it. False with a message in *error (if not null) when it has not or the
    // file cannot be written; path is then left as it was.
    bool write(const QString& path, const Object& object, QString* error,
               const Progress& progress = {}) const;

    const LasHeader& fileHeader() const { return header; }
    unsigned pointCount() const { return unsigned(header.pointCount()); }
    bool hasColors() const { return header.hasColors(); }
    // A LAS file holds neither normals nor radii: the reader's callers estimate both.
    bool hasNormals() const { return false; }
    bool hasRadii() const { return false; }

private:
    explicit LasModel(const LasHeader& header);
    // Reads file's bytes into data and decodes the records into target's surfels; false with a message.
    bool load(QFile& file, Object* target, QString* error, const Progress& progress);

    LasHeader header;
    LasPointLayout layout;
    std::unique_ptr<char[]> data; // the whole file
    std::unique_ptr<Object> object;
};
