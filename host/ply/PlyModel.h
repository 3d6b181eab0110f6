#pragma once

#include "PlyHeader.h"
#include "PlyVertexLayout.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class Object;
class PlyRowWriter;
class QFile;

// A point model read from a PLY file (ascii, binary little or big endian) with everything the file held, so
// that a save gives the file back with the object's colours: every vertex property with its name, type and
// order, the comments, obj_info lines and every other element. Written in the format it came in, a binary
// file keeps every byte but the colours' (of the vertices whose colour changed) and a text file every token
// but theirs; properties the file lacks are appended to the vertices (see PlyVertexLayout). Read only in
// memory: the file's data bytes are kept beside the object's surfels. A binary file too large for memory is
// coloured by PlyStreamColorizer.
class PlyModel final
{
public:
    // Percentages from 0 to 100, rising; called on the reading or writing thread. An exception it throws
    // (a cancel) passes to the caller of read or write, with nothing read, or path as it was.
    using Progress = std::function<void(int)>;

    // Reads the file at path and makes its object: one surfel per vertex in file order, named after the file
    // (its name without the last suffix), its surfels marked as coloured by the file when the file has
    // colours (SurfelCollection::colorsFromFile). Null on any failure, with a message in *error (if not null)
    // that names the header line, the data line (ascii) or the byte offset (binary): nothing is half-read. A
    // count the file is too short for is refused before anything is allocated for its rows. A non-finite
    // position is kept as it is (the renderer skips it). progress, if set, follows the reading.
    static std::unique_ptr<PlyModel> read(const QString& path, QString* error, const Progress& progress = {});
    // The model of an object that came from no file, as if it had been read from a binary little-endian file
    // of its surfels' positions, normals and radii (floats), so that write saves it. Null with a message in
    // *error (if not null) when the temporary file it goes through cannot be written.
    static std::unique_ptr<PlyModel> ofObject(const Object& object, QString* error);
    ~PlyModel();
    PlyModel(const PlyModel&) = delete;
    PlyModel& operator=(const PlyModel&) = delete;

    // The object read; the caller owns it. Null after the first call. The model needs no object to live on:
    // write takes the one to save.
    std::unique_ptr<Object> takeObject();

    // What a save writes where the file had no normals or no radii: the object's (the editor estimates them
    // for such a file), or nothing.
    enum class Estimates
    {
        Write,
        Omit
    };

    // Writes the file back in format to path, through a temporary file that replaces path only when all of it
    // is written (path may be the file read). The colours are object's, in the file's colour properties (with
    // their types; a ushort colour written as channel x 257, a float one as channel / 255) or appended as red
    // green blue (uchar); a colour channel that did not change keeps the file's value. Positions, and the
    // normals and radii the file had, are the file's; the ones it lacked are object's, appended unless
    // estimates is Omit. object must have one surfel per vertex in the file's order, as read made it. False
    // with a message in *error (if not null) when it has not or the file cannot be written; path is then left
    // as it was.
    bool write(const QString& path, const Object& object, PlyFormat format, QString* error,
               Estimates estimates = Estimates::Write, const Progress& progress = {}) const;

    PlyFormat format() const { return header.format(); }
    const PlyHeader& fileHeader() const { return header; }
    unsigned vertexCount() const;
    // Which of normals (nx ny nz, or normal_x normal_y normal_z), radii (radius) and colours (red green blue,
    // or diffuse_red diffuse_green diffuse_blue) the file has.
    bool hasNormals() const { return layout.hasNormals(); }
    bool hasRadii() const { return layout.hasRadii(); }
    bool hasColors() const { return layout.hasColors(); }

private:
    struct Span
    {
        std::size_t offset = 0; // in data
        std::size_t size = 0;
        int line = 0; // number of the first line, ascii only
    };

    PlyModel(PlyHeader header, PlyVertexLayout layout);
    // Read the data bytes of the file (open on descriptor, or file) into data and decode the vertices into
    // object's surfels; false with a message in *error.
    bool readBinary(int descriptor, Object* object, QString* error, const Progress& progress);
    bool readText(QFile& file, Object* object, QString* error, const Progress& progress);
    void writeElement(PlyRowWriter& out, int element) const;
    void writeVertices(PlyRowWriter& out, const PlyVertexLayout& saved, const Object& object,
                       const Progress& progress) const;

    PlyHeader header;
    PlyVertexLayout layout;
    std::unique_ptr<char[]> data; // the file behind the header
    std::size_t dataSize = 0;
    std::vector<Span> spans; // of each element in data
    Span trailer;            // the blank lines after the last element of an ascii file
    std::unique_ptr<Object> object;
};
