// The batch command as scripts call it: what each run writes on its standard output and standard error,
// its exit status, and the colours it gives.
#include "AsciiModel.h"
#include "LasModel.h"
#include "LasTestFiles.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PlyModel.h"
#include "SurfelCollection.h"
#include "SurveyTiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <sys/stat.h>

#ifndef VOMEX_BATCH_PATH
#error "VOMEX_BATCH_PATH must name the built batch command"
#endif

namespace {

// The colour of point v in a coloured file of fourPoints.
constexpr unsigned fileColor(unsigned v)
{
    return 0xFF000000u | (10 + 30 * v) << 16 | (20 + 30 * v) << 8 | (30 + 30 * v);
}

// The fixture's four points (the sphere of scene.vmx claims the first three) with normals and radii, and
// with the colours fileColor gives when colours is set, as a PLY file in ascii or binary little endian.
QByteArray fourPoints(bool binary, bool colours)
{
    static const float rows[4][7] = {{0, 0, 0, 0, 0, 1, 0.5f},
                                     {1, 0, 0, 0, 0, 1, 0.5f},
                                     {0, 1, 0, 0, 0, 1, 0.5f},
                                     {5, 5, 5, 0, 0, 1, 0.5f}};
    QByteArray bytes =
        QByteArray("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") + " 1.0\nelement vertex 4\n";
    for (const char* name : {"x", "y", "z", "nx", "ny", "nz", "radius"})
        bytes += QByteArray("property float ") + name + "\n";
    if (colours)
        bytes += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    bytes += "end_header\n";
    for (unsigned v = 0; v < 4; ++v) {
        const unsigned c = fileColor(v);
        const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                      static_cast<unsigned char>(c)};
        if (binary) {
            for (float value : rows[v]) {
                char le[4];
                qToLittleEndian(value, le);
                bytes.append(le, 4);
            }
            if (colours)
                bytes.append(reinterpret_cast<const char*>(rgb), 3);
            continue;
        }
        QStringList fields;
        for (float value : rows[v])
            fields << QString::number(value);
        if (colours)
            for (unsigned char channel : rgb)
                fields << QString::number(channel);
        bytes += fields.join(' ').toLatin1() + "\n";
    }
    return bytes;
}

// The fixture's four points as an ASCII point file: x y z with commas, and, when colours is set, the colours
// fileColor gives and the normals and radii under a header.
QByteArray fourPointsAscii(bool colours)
{
    static const char* const positions[4] = {"0,0,0", "1,0,0", "0,1,0", "5,5,5"};
    QByteArray bytes = colours ? "//X,Y,Z,Nx,Ny,Nz,Radius,R,G,B\n" : "";
    for (unsigned v = 0; v < 4; ++v) {
        bytes += positions[v];
        if (colours) {
            const unsigned c = fileColor(v);
            bytes += ",0,0,1,0.5," + QByteArray::number(c >> 16 & 0xFF) + ',' +
                     QByteArray::number(c >> 8 & 0xFF) + ',' + QByteArray::number(c & 0xFF);
        }
        bytes += '\n';
    }
    return bytes;
}

// The colours of the points of a model file, PLY or ASCII; empty (reported) when it cannot be read.
std::vector<unsigned> colorsOf(const QString& path)
{
    QString error;
    std::unique_ptr<Object> object;
    if (AsciiModel::takesPath(path)) {
        if (std::unique_ptr<AsciiModel> model = AsciiModel::read(path, &error))
            object = model->takeObject();
    } else if (std::unique_ptr<PlyModel> model = PlyModel::read(path, &error)) {
        object = model->takeObject();
    }
    EXPECT_NE(object, nullptr) << path.toStdString() << ": " << error.toStdString();
    std::vector<unsigned> colours;
    for (unsigned i = 0; object && i < object->getSurfelCollection()->getNofSurfels(); ++i)
        colours.push_back(object->getSurfelCollection()->getSurfel(i)->getDiffuseColor());
    return colours;
}

struct BatchRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class VomexBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Four points with normals and radii, so the batch streams them through.
        write("model.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                           "property float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
                           "property float radius\nend_header\n"
                           "0 0 0 0 0 1 0.5\n1 0 0 0 0 1 0.5\n0 1 0 0 0 1 0.5\n5 5 5 0 0 1 0.5\n");
        write("scene.vmx", "TEXTURES\n1 SimpleColorTexture red 255 0 0\n"
                           "1 PerlinNoiseColorTexture marble 200 30 0 0 60 220 0.3 16 8 0.2 1.8 0\n0 \nVTT\n"
                           "1 -1 -1 primitive sphere Ball 0 0 0 2 red\n0\n");
    }
    void write(const QString& name, const QByteArray& text)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Runs the batch command with arguments, in an environment without Slurm's variables but those given.
    BatchRun run(const QStringList& arguments, const QStringList& slurmVariables = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys())
            if (name.startsWith("SLURM_"))
                environment.remove(name);
        for (const QString& variable : slurmVariables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        QProcess batch;
        batch.setProcessEnvironment(environment);
        batch.start(QStringLiteral(VOMEX_BATCH_PATH), arguments);
        EXPECT_TRUE(batch.waitForFinished(60000));
        return {batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1,
                batch.readAllStandardOutput(), batch.readAllStandardError()};
    }

    QTemporaryDir dir;
};

// A script reads the standard output: a run that writes files says nothing there, whatever the scene's
// reader reports while it reads (its lines go to standard error).
TEST_F(VomexBatch, StandardOutputCarriesOnlyWhatWasAskedFor)
{
    const QStringList common{"--model", path("model.ply"), "--scene", path("scene.vmx")};
    for (const QStringList& more :
         {QStringList{"--out", path("out.ply")}, QStringList{"--hf", path("out.hf")},
          QStringList{"--out", path("out.ply"), "--hf", path("out.hf")}}) {
        const BatchRun r = run(common + more);
        SCOPED_TRACE(more.join(' ').toStdString());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_TRUE(r.err.contains("simple\n") && r.err.contains("perlin\n")) << r.err.toStdString();
    }
    const BatchRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--scene")) << help.out.toStdString();
}

// A binary model of n points with normals and radii, which the batch colours as it streams through.
QByteArray binaryModel(int n)
{
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + QByteArray::number(n) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
                       "property float ny\nproperty float nz\nproperty float radius\nend_header\n";
    for (int i = 0; i < n; ++i) {
        const float row[] = {float(i), 0, 0, 0, 0, 1, 0.5f};
        bytes.append(reinterpret_cast<const char*>(row), sizeof row);
    }
    return bytes;
}

// Command lines and files a hostile or careless caller gives: each is refused with its exit status and a
// message naming what is at fault, and no output file is written.
TEST_F(VomexBatch, RefusesWhatItCannotDoWithoutWritingAnything)
{
    write("damaged.ply", binaryModel(10).chopped(20));
    write("damaged.xyz", "1 2 3\n4 x 6\n");
    QDir().mkpath(path("empty"));
    QDir().mkpath(path("d1"));
    QDir().mkpath(path("d2"));
    write("d1/a.ply", binaryModel(3));
    write("d2/a.ply", binaryModel(3));
    ASSERT_EQ(::mkfifo(path("fifo.ply").toLocal8Bit().constData(), 0600), 0);
    const QStringList scene{"--scene", path("scene.vmx")};
    const QString model = path("model.ply"), out = path("out");

    struct Case
    {
        const char* what;
        QStringList arguments;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        {"a picture too large to hold",
         {"--model", model, "--png", out, "--size", "16385x100"},
         2,
         "--size takes at most 16384 pixels a side"},
        {"nothing to do", {"--model", model}, 2, "nothing to do: give --out, --hf or --png"},
        {"a folder without models", {"--model", path("empty"), "--out", out}, 2, "no model to colour"},
        {"two models of one name",
         {"--model", path("d1/a.ply"), "--model", path("d2/a.ply"), "--out", out},
         2,
         path("d1/a.ply") + " and " + path("d2/a.ply") + " would both be written to " + out + "/a.ply"},
        {"a damaged model, streamed",
         {"--model", path("damaged.ply"), "--out", out},
         1,
         path("damaged.ply") + ": byte offset "},
        {"a damaged ASCII model",
         {"--model", path("damaged.xyz"), "--out", out},
         1,
         path("damaged.xyz") + ": line 2, column 2: 'x' is not a number"},
        {"a FIFO for a model",
         {"--model", path("fifo.ply"), "--out", out},
         1,
         path("fifo.ply") + ": cannot open the file: it is not a regular file"},
        {"an output folder that does not exist, streamed",
         {"--model", path("d1/a.ply"), "--out", out + "/x/a.ply"},
         1,
         out + "/x/a.ply: cannot write the file: No such file or directory"},
        {"an output folder that does not exist, in memory",
         {"--model", model, "--out", out + "/x/a.ply"},
         1,
         out + "/x/a.ply: cannot write the file: No such file or directory"},
        {"a picture in a folder that does not exist",
         {"--model", model, "--png", out + "/x/a.png"},
         1,
         "cannot write the picture " + out + "/x/a.png: No such file or directory"},
    };
    for (const Case& c : cases) {
        const BatchRun r = run(c.arguments + scene);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains("vomex-batch: " + c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out)) << "something was written";
    }
}

// A scene without primitives has no program for --hf: an earlier program stays as it was, the run says so and
// exits 1 before it writes anything, so that a script does not take the earlier program for this scene's.
TEST_F(VomexBatch, AnEmptySceneLeavesAnEarlierProgramAndWritesNothing)
{
    write("empty.vmx", "TEXTURES\n0 \nVTT\n0\n");
    const QByteArray earlier = "my_model(x[3],a[1],s[3])\n{\nmy_model = 1;\n}\n";
    write("earlier.hf", earlier);
    const BatchRun r = run({"--model", path("model.ply"), "--scene", path("empty.vmx"), "--hf",
                            path("earlier.hf"), "--out", path("out.ply")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("vomex-batch: " + path("earlier.hf").toUtf8() + ": No data to export !\n"))
        << r.err.toStdString();
    QFile program(path("earlier.hf"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), earlier);
    EXPECT_FALSE(QFileInfo::exists(path("out.ply")));
}

// Points no primitive claims keep the model's own colours when its file has colours, whether the model is
// streamed (binary, with normals and radii) or read whole (ascii PLY, ASCII point files), and turn grey when
// it has none. One run colours the whole folder, of every format, with one tree, so a plain model after a
// coloured one shows that the tree takes each model's own colours, or none. Each coloured model is written
// in the format it came in, under its own suffix.
TEST_F(VomexBatch, UnclaimedPointsKeepTheColoursOfTheirFile)
{
    struct Case
    {
        const char* file;
        QByteArray bytes;
        bool colours;
    };
    const Case cases[] = {{"a-ascii-coloured.ply", fourPoints(false, true), true},
                          {"b-ascii-plain.ply", fourPoints(false, false), false},
                          {"c-binary-coloured.ply", fourPoints(true, true), true},
                          {"d-binary-plain.ply", fourPoints(true, false), false},
                          {"e-points-coloured.csv", fourPointsAscii(true), true},
                          {"f-points-plain.xyz", fourPointsAscii(false), false}};
    ASSERT_TRUE(QDir(dir.path()).mkpath("models"));
    for (const Case& c : cases)
        write(QStringLiteral("models/") + c.file, c.bytes);
    const BatchRun r = run({"--model", path("models"), "--scene", path("scene.vmx"), "--out", path("out")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    constexpr unsigned red = 0xFFFF0000u, grey = 0xFFA0A0A0u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(colorsOf(path(QStringLiteral("out/") + c.file)),
                  (std::vector<unsigned>{red, red, red, c.colours ? fileColor(3) : grey}));
    }
    // The ASCII files keep every other column's text.
    QFile coloured(path("out/e-points-coloured.csv"));
    ASSERT_TRUE(coloured.open(QIODevice::ReadOnly));
    EXPECT_EQ(coloured.readAll(), fourPointsAscii(true)
                                      .replace(",10,20,30\n", ",255,0,0\n")
                                      .replace(",40,50,60\n", ",255,0,0\n")
                                      .replace(",70,80,90\n", ",255,0,0\n"));
    QFile plain(path("out/f-points-plain.xyz"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "0,0,0,255,0,0\n1,0,0,255,0,0\n0,1,0,255,0,0\n5,5,5,160,160,160\n");
}

// The fixture's four points as a LAS file of point format 0 (no colours) or 3 (the colours fileColor gives).
QByteArray fourLasPoints(bool colours)
{
    LasTestFile f;
    f.format = colours ? 3 : 0;
    f.scale = {0.5, 0.5, 0.5};
    const std::int32_t points[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {10, 10, 10}};
    for (unsigned v = 0; v < 4; ++v) {
        LasTestPoint p;
        p.xyz = {points[v][0], points[v][1], points[v][2]};
        const unsigned c = fileColor(v);
        p.rgb = {std::uint16_t((c >> 16 & 0xFF) * 257), std::uint16_t((c >> 8 & 0xFF) * 257),
                 std::uint16_t((c & 0xFF) * 257)};
        f.points.push_back(p);
    }
    return lasBytes(f);
}

// An ASCII point file and a LAS file written to a name ending in .ply become binary PLY files with the
// estimated normals and radii.
TEST_F(VomexBatch, AsciiAndLasModelsAreWrittenAsPlyToAPlyName)
{
    const std::pair<const char*, QByteArray> models[] = {{"points.txt", fourPointsAscii(false)},
                                                         {"points.las", fourLasPoints(false)}};
    for (const auto& [name, bytes] : models) {
        SCOPED_TRACE(name);
        write(name, bytes);
        const BatchRun r =
            run({"--model", path(name), "--scene", path("scene.vmx"), "--out", path("out.ply")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QString error;
        std::unique_ptr<PlyModel> out = PlyModel::read(path("out.ply"), &error);
        ASSERT_NE(out, nullptr) << error.toStdString();
        EXPECT_EQ(out->format(), PlyFormat::BinaryLittleEndian);
        EXPECT_TRUE(out->hasColors() && out->hasNormals() && out->hasRadii());
        EXPECT_EQ(colorsOf(path("out.ply")),
                  (std::vector<unsigned>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFA0A0A0u}));
    }
}

// A folder mixes PLY and LAS models: each is coloured in its own format, a LAS model streamed, or read whole
// for a picture; a compressed LAS file is refused with a message that says so, and the others are coloured.
TEST_F(VomexBatch, ColoursLasModelsInTheirOwnFormatBesidePlyModels)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("mixed"));
    write("mixed/a.ply", fourPoints(true, false));
    write("mixed/b.las", fourLasPoints(false));
    write("mixed/c.LAS", fourLasPoints(true));
    QByteArray compressed = fourLasPoints(false);
    compressed[104] = char(0x80);
    write("mixed/d.laz", compressed);
    const BatchRun r = run({"--model", path("mixed"), "--scene", path("scene.vmx"), "--out", path("out")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        "vomex-batch: " + path("mixed/d.laz") +
        ": byte offset 104: the file is compressed (LAZ): only uncompressed LAS "
        "files are read; decompress it to a .las file first"))
        << r.err.toStdString();
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList({"a.ply", "b.las", "c.las"}));

    constexpr unsigned red = 0xFFFF0000u, grey = 0xFFA0A0A0u;
    const auto coloursOf = [](const QString& file, unsigned format) {
        QString error;
        std::unique_ptr<LasModel> model = LasModel::read(file, &error);
        EXPECT_NE(model, nullptr) << error.toStdString();
        if (!model)
            return std::vector<unsigned>();
        EXPECT_EQ(model->fileHeader().pointFormat().id, format);
        const std::unique_ptr<Object> object = model->takeObject();
        std::vector<unsigned> colours;
        for (unsigned i = 0; i < object->getSurfelCollection()->getNofSurfels(); ++i)
            colours.push_back(object->getSurfelCollection()->getSurfel(i)->getDiffuseColor());
        return colours;
    };
    EXPECT_EQ(coloursOf(path("out/b.las"), 2), (std::vector<unsigned>{red, red, red, grey}));
    EXPECT_EQ(coloursOf(path("out/c.las"), 3), (std::vector<unsigned>{red, red, red, fileColor(3)}));

    // With a picture the model is read whole and its normals estimated for the picture alone.
    const BatchRun pictured = run({"--model", path("mixed/b.las"), "--scene", path("scene.vmx"), "--out",
                                   path("pictured.las"), "--png", path("b.png"), "--size", "64x48"});
    ASSERT_EQ(pictured.exitCode, 0) << pictured.err.toStdString();
    EXPECT_EQ(QImage(path("b.png")).size(), QSize(64, 48));
    QFile streamed(path("out/b.las")), inMemory(path("pictured.las"));
    ASSERT_TRUE(streamed.open(QIODevice::ReadOnly) && inMemory.open(QIODevice::ReadOnly));
    EXPECT_TRUE(streamed.readAll() == inMemory.readAll()) << "streamed and in memory differ";
}

// A survey of eight tiles in two folders, PLY and LAS, for the share runs.
class VomexBatchShares : public VomexBatch
{
protected:
    void SetUp() override
    {
        VomexBatch::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("survey/ply") && QDir(dir.path()).mkpath("survey/las"));
        for (int t = 0; t < 8; ++t)
            write(tile(t), t % 2 ? survey::tileLas(t, 2000 + 100 * t) : survey::tilePly(t, 2000 + 100 * t));
        write("survey.vmx", survey::surveyScene());
    }
    static QString tile(int t)
    {
        return QStringLiteral("survey/%1/t%2.%1").arg(t % 2 ? "las" : "ply").arg(t);
    }
    static QString output(int t) { return QStringLiteral("%1/t%2.%1").arg(t % 2 ? "las" : "ply").arg(t); }
    QByteArray bytes(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QJsonObject report(const QString& folder, int share) const
    {
        return QJsonDocument::fromJson(bytes(folder + QStringLiteral("/.vomex-share-%1.json").arg(share)))
            .object();
    }
    QStringList shareRun(const QString& out, const QStringList& more = {}) const
    {
        return QStringList{"--models-from",    path("survey"), "--scene",
                           path("survey.vmx"), "--out",        path(out)} +
               more;
    }
};

// Every share of a survey, named by --share or by an array task's variables (ids from 0 or from 1), colours
// its part of the tiles into the output folder under their paths, byte for byte as a plain run of the tile
// does; the shares together colour each tile once, and say so in their reports and on the standard error
// stream. The task's CPUs, or --threads, set the threads it colours on.
TEST_F(VomexBatchShares, SharesColourEachTileOnceAsAPlainRunDoes)
{
    for (int t = 0; t < 8; ++t) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path("plain/" + output(t))).path()));
        const BatchRun plain = run(
            {"--model", path(tile(t)), "--scene", path("survey.vmx"), "--out", path("plain/" + output(t))});
        ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    }
    struct Case
    {
        const char* what;
        QStringList more;
        std::vector<QStringList> tasks; // the arguments or variables of each task
        bool variables;
        int threads; // 0: every core
    };
    const auto arrayTask = [](int id, int first, int cpus) {
        return QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=%1").arg(id),
                           QStringLiteral("SLURM_ARRAY_TASK_MIN=%1").arg(first),
                           QStringLiteral("SLURM_ARRAY_TASK_MAX=%1").arg(first + 2),
                           "SLURM_ARRAY_TASK_COUNT=3",
                           "SLURM_ARRAY_TASK_STEP=1",
                           QStringLiteral("SLURM_CPUS_PER_TASK=%1").arg(cpus)};
    };
    const Case cases[] = {
        {"--share",
         {"--threads", "1"},
         {{"--share", "1/3"}, {"--share", "2/3"}, {"--share", "3/3"}},
         false,
         1},
        {"array ids from 0", {}, {arrayTask(0, 0, 1), arrayTask(1, 0, 1), arrayTask(2, 0, 1)}, true, 1},
        {"array ids from 1", {}, {arrayTask(1, 1, 2), arrayTask(2, 1, 2), arrayTask(3, 1, 2)}, true, 2},
        {"one share", {}, {{}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = QStringLiteral("out-") + QString(c.what).replace(' ', '-');
        std::map<QString, int> coloured;
        for (std::size_t task = 0; task < c.tasks.size(); ++task) {
            const BatchRun r = c.variables ? run(shareRun(out, c.more), c.tasks[task])
                                           : run(shareRun(out, c.more + c.tasks[task]));
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QString share = QStringLiteral("%1/%2").arg(task + 1).arg(c.tasks.size());
            EXPECT_TRUE(r.err.contains("vomex-batch: share " + share.toUtf8() + ": ")) << r.err.toStdString();
            const QJsonObject report = this->report(out, int(task) + 1);
            EXPECT_EQ(report.value("share").toInt(), int(task) + 1);
            EXPECT_EQ(report.value("shares").toInt(), int(c.tasks.size()));
            if (c.threads > 0) {
                EXPECT_EQ(report.value("threads").toInt(), std::min<int>(c.threads, int(availableCores())));
            }
            for (const QJsonValue& model : report.value("models").toArray()) {
                EXPECT_EQ(model.toObject().value("status").toString(), "coloured");
                ++coloured[model.toObject().value("output").toString()];
            }
        }
        EXPECT_EQ(coloured.size(), 8u);
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(coloured[output(t)], 1) << output(t).toStdString();
            EXPECT_TRUE(bytes(out + "/" + output(t)) == bytes("plain/" + output(t)))
                << output(t).toStdString();
        }
    }
}

// A tile that fails is reported and the others are coloured; the share exits 1, and so does --summarize,
// which lists the failure. Mended and resubmitted, the share colours that tile alone and the survey is done.
TEST_F(VomexBatchShares, AFailedTileIsReportedAndAResubmittedShareResumes)
{
    const QByteArray good = bytes(tile(2));
    write(tile(2), good.chopped(100));
    const BatchRun failed = run(shareRun("out"));
    EXPECT_EQ(failed.exitCode, 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("vomex-batch: " + path(tile(2)).toUtf8() + ": byte offset "))
        << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains("8 models: 7 coloured, 0 skipped as complete, 1 failed"))
        << failed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out/" + output(2))));
    const BatchRun summary = run({"--summarize", path("out")});
    EXPECT_EQ(summary.exitCode, 1);
    EXPECT_TRUE(
        summary.out.startsWith("shares: 1 of 1 reported\nmodels: 8: 7 coloured, 0 skipped as complete, 1 "
                               "failed\n"))
        << summary.out.toStdString();
    EXPECT_TRUE(summary.out.contains("\nfailed: " + path(tile(2)).toUtf8() + ": byte offset "))
        << summary.out.toStdString();

    write(tile(2), good);
    const BatchRun resumed = run(shareRun("out"));
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("8 models: 1 coloured, 7 skipped as complete, 0 failed"))
        << resumed.err.toStdString();
    const BatchRun done = run({"--summarize", path("out")});
    EXPECT_EQ(done.exitCode, 0) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("models: 8: 1 coloured, 7 skipped as complete, 0 failed\n"))
        << done.out.toStdString();
}

// --plan prints the split and what each share's task needs, and colours nothing.
TEST_F(VomexBatchShares, APlanShowsTheSplitWithoutColouring)
{
    const BatchRun plan = run({"--models-from", path("survey"), "--out", path("out"), "--plan", "3"});
    ASSERT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QStringList lines = QString::fromUtf8(plan.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    int models = 0;
    for (int s = 0; s < 3; ++s) {
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("^share %1/3: (\\d+) models, \\d+ bytes, memory 64 MiB$").arg(s + 1))
                .match(lines[s]);
        ASSERT_TRUE(m.hasMatch()) << lines[s].toStdString();
        models += m.captured(1).toInt();
    }
    EXPECT_EQ(models, 8);
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

// Share command lines it cannot use are refused with exit status 2 and a message, before anything is written.
TEST_F(VomexBatchShares, RefusesShareCommandLinesItCannotUse)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("twins"));
    write("twins/a.las", survey::tileLas(0, 10));
    write("twins/a.LAS", survey::tileLas(0, 10));
    const QStringList scene{"--scene", path("survey.vmx")};
    struct Case
    {
        const char* what;
        QStringList arguments;
        QStringList variables;
        QString message;
    };
    const Case cases[] = {
        {"--share without --models-from",
         QStringList{"--model", path(tile(0)), "--out", path("out"), "--share", "1/2"} + scene,
         {},
         "--share needs --models-from"},
        {"a share beyond the count", shareRun("out", {"--share", "3/2"}), {}, "--share takes I/N"},
        {"chosen array ids",
         shareRun("out"),
         {"SLURM_ARRAY_TASK_ID=5", "SLURM_ARRAY_TASK_MIN=3", "SLURM_ARRAY_TASK_MAX=9",
          "SLURM_ARRAY_TASK_COUNT=3"},
         "the array task 5 of the ids 3 to 9"},
        {"a picture of a share",
         shareRun("out", {"--png", path("png")}),
         {},
         "--models-from takes no --model and no --png"},
        {"no output folder",
         QStringList{"--models-from", path("survey")} + scene,
         {},
         "--models-from needs --scene and --out"},
        {"two tiles to one output",
         QStringList{"--models-from", path("twins"), "--out", path("out")} + scene,
         {},
         path("twins/a.LAS") + " and " + path("twins/a.las") + " would both be written to " +
             path("out/a.las")},
        {"--plan without --models-from", {"--plan", "2"}, {}, "--plan needs --models-from"},
        {"no threads", shareRun("out", {"--threads", "0"}), {}, "--threads takes a whole number from 1 to"},
        {"--summarize with more",
         {"--summarize", path("out"), "--share", "1/2"},
         {},
         "--summarize takes no other option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchRun r = run(c.arguments, c.variables);
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains("vomex-batch: " + c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("out")));
    }
}

} // namespace
