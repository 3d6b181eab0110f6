// The batch command as scripts call it: what each run writes on its standard output and standard error,
// its exit status, and the colours it gives.
#include "AsciiModel.h"
#include "Object.h"
#include "PlyModel.h"
#include "SurfelCollection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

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
            bytes += ",0,0,1,0.5," + QByteArray::number(c >> 16 & 0xFF) + ',' + QByteArray::number(c >> 8 & 0xFF) +
                     ',' + QByteArray::number(c & 0xFF);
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
    BatchRun run(const QStringList& arguments)
    {
        QProcess batch;
        batch.start(QStringLiteral(VOMEX_BATCH_PATH), arguments);
        EXPECT_TRUE(batch.waitForFinished(60000));
        return {batch.exitStatus() == QProcess::NormalExit ? batch.exitCode() : -1, batch.readAllStandardOutput(),
                batch.readAllStandardError()};
    }

    QTemporaryDir dir;
};

// A script reads the standard output: a run that writes files says nothing there, whatever the scene's
// reader reports while it reads (its lines go to standard error).
TEST_F(VomexBatch, StandardOutputCarriesOnlyWhatWasAskedFor)
{
    const QStringList common{"--model", path("model.ply"), "--scene", path("scene.vmx")};
    for (const QStringList& more : {QStringList{"--out", path("out.ply")}, QStringList{"--hf", path("out.hf")},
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
        {"a picture too large to hold", {"--model", model, "--png", out, "--size", "16385x100"}, 2,
         "--size takes at most 16384 pixels a side"},
        {"nothing to do", {"--model", model}, 2, "nothing to do: give --out, --hf or --png"},
        {"a folder without models", {"--model", path("empty"), "--out", out}, 2, "no model to colour"},
        {"two models of one name", {"--model", path("d1/a.ply"), "--model", path("d2/a.ply"), "--out", out}, 2,
         path("d1/a.ply") + " and " + path("d2/a.ply") + " would both be written to " + out + "/a.ply"},
        {"a damaged model, streamed", {"--model", path("damaged.ply"), "--out", out}, 1,
         path("damaged.ply") + ": byte offset "},
        {"a damaged ASCII model", {"--model", path("damaged.xyz"), "--out", out}, 1,
         path("damaged.xyz") + ": line 2, column 2: 'x' is not a number"},
        {"a FIFO for a model", {"--model", path("fifo.ply"), "--out", out}, 1,
         path("fifo.ply") + ": cannot open the file: it is not a regular file"},
        {"an output folder that does not exist, streamed", {"--model", path("d1/a.ply"), "--out", out + "/x/a.ply"},
         1, out + "/x/a.ply: cannot write the file: No such file or directory"},
        {"an output folder that does not exist, in memory", {"--model", model, "--out", out + "/x/a.ply"}, 1,
         out + "/x/a.ply: cannot write the file: No such file or directory"},
        {"a picture in a folder that does not exist", {"--model", model, "--png", out + "/x/a.png"}, 1,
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

// An ASCII point model goes to a name ending in .ply as PLY, with the normals and radii estimated for it.
TEST_F(VomexBatch, AnAsciiModelIsWrittenAsPlyToAPlyName)
{
    write("points.txt", fourPointsAscii(false));
    const BatchRun r = run({"--model", path("points.txt"), "--scene", path("scene.vmx"), "--out", path("out.ply")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString error;
    std::unique_ptr<PlyModel> out = PlyModel::read(path("out.ply"), &error);
    ASSERT_NE(out, nullptr) << error.toStdString();
    EXPECT_TRUE(out->hasColors() && out->hasNormals() && out->hasRadii());
    EXPECT_EQ(colorsOf(path("out.ply")), (std::vector<unsigned>{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFA0A0A0u}));
}

} // namespace
