#pragma once

#include "Share.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The models of a survey that the batch command shares out: the paths of a list file (one a line; a relative
// one is taken from the list's folder; blank lines are skipped) or the model files of a folder and its
// subfolders, sorted by path. Each model's coloured file goes under the output folder at its path relative to
// the folder searched, or to the list's folder when that holds every model of the list and to the deepest
// folder that does otherwise, under the suffix the batch command writes it with. Sizes and times are read
// once, when the list is read, so that every share sees the same split.
class ModelList final
{
public:
    struct Model
    {
        QString path;            // absolute and cleaned
        QString output;          // where its coloured file goes, relative to the output folder
        std::uint64_t bytes = 0; // 0 when it is not a file that can be read
        qint64 modified = 0;     // its time of last change, in milliseconds since 1970, 0 when unknown
    };

    // Reads the list file or searches the folder source. outFolder (absolute or relative to the current
    // folder; may be empty) is where the coloured files go: a search leaves out what lies in it, and no model
    // may be written over itself. Nullopt with the message in *error when the list file or folder cannot be
    // read, or, with *refused set (a usage error), when it holds no model or two models would be written to
    // one file or one over itself.
    static std::optional<ModelList> read(const QString& source, const QString& outFolder, QString* error,
                                         bool* refused);

    // The name patterns of the model files a folder search takes (*.ply, *.las, *.laz and the ASCII point
    // suffixes): a compressed LAS file is taken too, so that its message says why it is not coloured.
    static const QStringList& patterns();

    const std::vector<Model>& models() const { return all; }
    // The models of share in the split of the whole list by ShareSplit, sorted by path.
    std::vector<Model> share(const Share& share) const;

private:
    explicit ModelList(std::vector<Model> models) : all(std::move(models)) {}

    std::vector<Model> all;
};
