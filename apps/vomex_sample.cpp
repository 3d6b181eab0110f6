// The command-line sample: a tree of textured spheres and blocks colours the editor's built-in sample object,
// and the number of surfels each colour got is printed.
#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "Object.h"
#include "PerlinNoiseColorTexture.h"
#include "SampleObject.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionManager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <new>

namespace {

// Parses the command line first, so that help, version and usage errors return before the scene is
// built. After that it colours a sphere object through a tree of four primitives, times that one
// call, then walks the surfels to tally them by packed colour. The tally is printed with plain
// colours by name and the rest summed as marble. The result is the process exit code: 0 on
// success, 2 for a bad command line.
int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VOMEX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Colours the built-in sample object with a tree of textured spheres and blocks and prints "
        "the number of surfels each colour got."));
    parser.addHelpOption();
    parser.addVersionOption();
    // parse() only reports errors and neither prints nor exits, so help and version are handled
    // below. A stray positional argument is not a parse error and leaves errorText() empty, hence
    // the separate message.
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "vomex_sample: %s\n\n%s",
                     qPrintable(parser.errorText().isEmpty() ? QStringLiteral("it takes no arguments")
                                                             : parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vomex_sample %s\n", VOMEX_VERSION);
        return 0;
    }
    constexpr unsigned surfelCount = 100000;

    // The primitives receive the addresses of these textures. Declared before the tree, the
    // textures are destroyed after it.
    SimpleColorTexture red("red", {255, 0, 0});
    SimpleColorTexture green("green", {0, 200, 0});
    SimpleColorTexture blue("blue", {0, 0, 255});
    PerlinNoiseColorTexture marble("marble", {90, 40, 10}, {250, 230, 200}, 0, 2, 8, 0, 2,
                                   PerlinNoiseColorTexture::Marble);

    std::unique_ptr<Object> object(SampleObject::createSphere("Sample", surfelCount));
    ColorVomexTree tree;
    OperatorManager* unions = UnionManager::getInstance();
    tree.insertPrimitive(new SpherePrimitive("Pole", {0, 0, 1}, 0.5f, &red), unions->createOperator());
    // Corner plus extents: x and y run from -1.2 to 1.2, z from -0.2 to 0.2, a flat slab centred
    // on the origin.
    tree.insertPrimitive(new BlockPrimitive("Band", {-1.2f, -1.2f, -0.2f}, 2.4f, 2.4f, 0.4f, &marble),
                         unions->createOperator());
    tree.insertPrimitive(new SpherePrimitive("Spot", {1, 0, 0}, 0.4f, &blue), unions->createOperator());
    tree.insertPrimitive(new BlockPrimitive("Corner", {0.3f, 0.3f, 0.3f}, 1, 1, 1, &green),
                         unions->createOperator());

    QElapsedTimer timer;
    timer.start();
    tree.colorObject(object.get());
    // Read before the tally, so the printed time covers colorObject() alone, in whole
    // milliseconds.
    const qint64 elapsed = timer.elapsed();

    // The plain colours are named; every other colour is one of the marble's shades.
    const std::map<unsigned, const char*> names = {
        {red.colorAt({}), "red sphere"},
        {green.colorAt({}), "green block"},
        {blue.colorAt({}), "blue sphere"},
        {ColorAttribute(160, 160, 160).getArgb(), "unclaimed grey"}};
    std::map<unsigned, unsigned> counts;
    SurfelCollection* surfels = object->getSurfelCollection();
    // The collection itself keeps the position of this walk, so nothing in the loop may restart
    // it.
    for (SurfelInterface* s = surfels->getFirstSurfel(); s; s = surfels->getNextSurfel())
        ++counts[s->getDiffuseColor()];

    // The 4 is a literal: change it along with the insertPrimitive() calls above.
    std::printf("Coloured %u surfels with 4 primitives in %lld ms; %zu colours:\n", surfels->getNofSurfels(),
                static_cast<long long>(elapsed), counts.size());
    unsigned marbleShades = 0;
    unsigned marbleSurfels = 0;
    for (const auto& [argb, count] : counts) {
        if (const auto name = names.find(argb); name != names.end()) {
            // The mask drops the alpha byte, leaving six hex digits: green {0, 200, 0} prints as
            // #00c800.
            std::printf("  #%06x %-16s %6u\n", argb & 0xFFFFFFu, name->second, count);
        } else {
            ++marbleShades;
            marbleSurfels += count;
        }
    }
    std::printf("  %u marble shades %12u\n", marbleShades, marbleSurfels);
    UnionManager::destroyInstance();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Unwinding destroys the locals of run() before the handler prints. Other exception types are
    // not caught here.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vomex_sample: out of memory\n");
        return 1;
    }
}
