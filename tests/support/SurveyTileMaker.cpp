// survey_tile_maker FOLDER TILES POINTS: writes the made-up survey of SurveyTiles.h for the cluster test and
// the array job benchmark: FOLDER/scene.vmx, and TILES tiles of POINTS points each, the even ones as binary
// PLY files in FOLDER/tiles/ply/, the odd ones as LAS files in FOLDER/tiles/las/.
#include "SurveyTiles.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "survey_tile_maker: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const int tiles = argc == 4 ? std::atoi(argv[2]) : 0;
    const long points = argc == 4 ? std::atol(argv[3]) : 0;
    if (tiles < 1 || tiles > 64 || points < 1 || points > 100000000) {
        std::fprintf(stderr,
                     "usage: survey_tile_maker FOLDER TILES POINTS (1 to 64 tiles of 1 to 10^8 points)\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("tiles/ply")) || !folder.mkpath(QStringLiteral("tiles/las"))) {
        std::fprintf(stderr, "survey_tile_maker: cannot make the folders in %s\n", argv[1]);
        return 1;
    }
    if (!writeFile(folder.filePath(QStringLiteral("scene.vmx")), survey::surveyScene()))
        return 1;
    for (int tile = 0; tile < tiles; ++tile) {
        const QString name = QStringLiteral("tiles/%1/tile-%2.%1")
                                 .arg(tile % 2 ? QStringLiteral("las") : QStringLiteral("ply"))
                                 .arg(tile, 2, 10, QLatin1Char('0'));
        const QByteArray bytes = tile % 2 ? survey::tileLas(tile, std::uint32_t(points))
                                          : survey::tilePly(tile, std::uint32_t(points));
        if (!writeFile(folder.filePath(name), bytes))
            return 1;
    }
    return 0;
}
