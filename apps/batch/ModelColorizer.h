#pragma once

#include <QString>

#include <cstdint>

class ColorVomexTree;

// Colours point model files with one scene's tree for the batch command, through the editor's own reading,
// estimating and colouring: PLY and LAS models and ASCII point files, each written back in the format it
// came in (an ASCII or LAS one to a name ending in .ply as PLY), and a picture of the coloured model. Points
// no primitive claims keep the model's own colours when its file has colours, and turn grey when it has none.
// A binary PLY model that has its normals and radii, and a LAS model written as LAS, is coloured a chunk of
// points at a time, in bounded memory, unless a picture is asked for. Every file is written whole or not at
// all. The tree is borrowed; it takes each model's own colours, or none, before colouring it.
class ModelColorizer final
{
public:
    struct Picture
    {
        QString path;
        int width = 1024;
        int height = 768;
    };

    // What colouring one model did: its point count, or the message that names the file at fault ("path:
    // reason", or "cannot write the picture path: reason").
    struct Result
    {
        bool ok = false;
        std::uint64_t points = 0;
        QString error;
    };

    explicit ModelColorizer(ColorVomexTree& tree_) : tree(tree_) {}

    // Colours model and writes it to out (unless empty) and its picture (when picture is not null).
    Result color(const QString& model, const QString& out, const Picture* picture);

    // The suffix a coloured model is written under: an ASCII point file's own, .las for a LAS file, .ply
    // otherwise.
    static QString outputSuffix(const QString& model);
    // The memory the batch process takes with the chunks of a streamed model, in bytes: a streamed
    // 10,000,000-point file peaks at about 22 MB.
    static constexpr std::uint64_t processMemory = std::uint64_t{64} << 20;
    // The memory colouring model into a file of its own format takes at most, in bytes, judged from its
    // header: processMemory for a streamed model, and all of its points with their estimates for one read
    // whole. A model whose header cannot be read fails at once and takes processMemory.
    static std::uint64_t memoryNeeded(const QString& model);

private:
    Result colorAscii(const QString& model, const QString& out, const Picture* picture);
    Result colorLas(const QString& model, const QString& out, const Picture* picture);
    Result colorPly(const QString& model, const QString& out, const Picture* picture);

    ColorVomexTree& tree;
};
