// A working session as a user has it: the editor opens a scan (a PLY file with properties of its own, a
// comment, an obj_info line and faces), the Vomex tool loaded from its library paints it with real mouse and
// key events, takes a primitive back and puts it back, saves the scene, resets, loads it back, exports the
// HyperFun program and saves the coloured model; then the batch command colours the scan with the saved
// scene and must give the editor's colours exactly.
#include "EditorFixture.h"
#include "ModalDialogAnswerer.h"
#include "ModelFiles.h"
#include "NavigationTool.h"
#include "PlyModel.h"
#include "StaleInputFilter.h"

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#ifndef VOMEX_BATCH_PATH
#error "VOMEX_BATCH_PATH must name the built batch command"
#endif

namespace {

// A scan of the sample knot: positions, a confidence and a flag per vertex, no radii or colours, and two
// faces; binary little endian. With normal, every vertex has it as normal_x normal_y normal_z after its
// position; without, the scan has no normals.
QString writeScan(const QString& path, std::optional<Vector3D> normal = std::nullopt)
{
    std::unique_ptr<Object> knot(SampleObject::create("knot", 20000));
    SurfelCollection* surfels = knot->getSurfelCollection();
    QByteArray bytes =
        "ply\nformat binary_little_endian 1.0\ncomment scanned on Tuesday\nobj_info rig 7\n"
        "element vertex " +
        QByteArray::number(surfels->getNofSurfels()) +
        "\nproperty float x\nproperty float y\nproperty float z\n" +
        (normal ? "property float normal_x\nproperty float normal_y\nproperty float normal_z\n" : "") +
        "property float confidence\n"
        "property uchar flags\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n";
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const Vector3D p = surfels->getSurfel(i)->getPosition();
        std::vector<float> values = {p.x(), p.y(), p.z()};
        if (normal)
            values.insert(values.end(), {normal->x(), normal->y(), normal->z()});
        values.push_back(0.25f + float(i % 4));
        for (float v : values) {
            char le[4];
            qToLittleEndian(v, le);
            bytes.append(le, 4);
        }
        bytes.append(char(i % 7));
    }
    for (int face = 0; face < 2; ++face) {
        bytes.append(char(3));
        for (int k = 0; k < 3; ++k) {
            char le[4];
            qToLittleEndian<qint32>(face * 3 + k, le);
            bytes.append(le, 4);
        }
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The colours of the vertices of a coloured file of writeKnot, count of them.
std::vector<unsigned> ownColors(unsigned count)
{
    std::vector<unsigned> colors(count);
    for (unsigned i = 0; i < count; ++i)
        colors[i] = qRgb(int(i % 200), int(50 + i % 150), int(255 - i % 90));
    return colors;
}

// The sample knot with its normals and radii, and with the colours ownColors gives when colours is set;
// binary little endian.
QString writeKnot(const QString& path, bool colours)
{
    std::unique_ptr<Object> knot(SampleObject::create("knot", 20000));
    SurfelCollection* surfels = knot->getSurfelCollection();
    QByteArray bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                       QByteArray::number(surfels->getNofSurfels()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
                       "property float ny\nproperty float nz\nproperty float radius\n";
    if (colours)
        bytes += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    bytes += "end_header\n";
    const std::vector<unsigned> own = ownColors(surfels->getNofSurfels());
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const SurfelInterface* s = surfels->getSurfel(i);
        const Vector3D p = s->getPosition(), n = s->getNormal();
        for (float v : {p.x(), p.y(), p.z(), n.x(), n.y(), n.z(), s->getRadius()}) {
            char le[4];
            qToLittleEndian(v, le);
            bytes.append(le, 4);
        }
        if (colours)
            for (int channel : {qRed(own[i]), qGreen(own[i]), qBlue(own[i])})
                bytes.append(char(channel));
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

std::vector<unsigned> colorsOf(const Object* object)
{
    const SurfelCollection* surfels = object->getSurfelCollection();
    std::vector<unsigned> colors(surfels->getNofSurfels());
    for (unsigned i = 0; i < colors.size(); ++i)
        colors[i] = surfels->getSurfel(i)->getDiffuseColor();
    return colors;
}

class EditorSession : public EditorTest
{
protected:
    void clickPanelButton(const QString& text)
    {
        for (QPushButton* button : panel()->findChildren<QPushButton*>())
            if (button->text() == text)
                return button->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    void command(const char* signal, const QString& file)
    {
        QMetaObject::invokeMethod(panel(), signal, Q_ARG(QString, file));
    }
    QString inWorkDir(const QString& name) const { return workDir.filePath(name); }
    // The colours of model as the batch command colours it with the work folder's scene.vmx into out (in
    // the work folder), with more options; empty when it fails.
    std::vector<unsigned> colorsInBatch(const QString& model, const QString& out, const QStringList& more)
    {
        QProcess batch;
        batch.start(
            QStringLiteral(VOMEX_BATCH_PATH),
            QStringList{"--model", model, "--scene", inWorkDir("scene.vmx"), "--out", inWorkDir(out)} + more);
        EXPECT_TRUE(batch.waitForFinished(120000));
        EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
        QString error;
        std::unique_ptr<PlyModel> coloured = PlyModel::read(inWorkDir(out), &error);
        EXPECT_NE(coloured, nullptr) << error.toStdString();
        return coloured ? colorsOf(coloured->takeObject().get()) : std::vector<unsigned>{};
    }
};

TEST_F(EditorSession, PaintAScanSaveItAndColourItAgainInBatch)
{
    const QString scanPath = writeScan(inWorkDir("scan.ply"));
    ASSERT_EQ(window->openFiles({scanPath}), 1) << message().toStdString();
    Object* scan = scene->getActiveObject();
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->getName(), "scan");
    ASSERT_GT(scan->getSurfelCollection()->getNofSurfels(), 19000u);
    // Its normals were estimated: no surfel is left with the default normal.
    EXPECT_NE(scan->getSurfelCollection()->getSurfel(0)->getNormal(), Vector3D(0, 0, 1));
    settle();
    sample = scan; // the fixture's helpers pick on the active object from here on

    chooseTexture("red");
    choosePrimitive("sphere");
    QPoint from = samplePixel({-30, 0});
    ASSERT_GE(from.x(), 0);
    drag(from, from + QPoint(30, 0));
    chooseTexture("blue");
    choosePrimitive("block");
    from = samplePixel({40, 20});
    drag(from, from + QPoint(16, 12));
    const std::vector<unsigned> painted = colorsOf(scan);
    key(Qt::Key_Delete);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    choosePrimitive("block");
    from = samplePixel({40, 20});
    drag(from, from + QPoint(16, 12));
    EXPECT_EQ(colorsOf(scan), painted) << "the same block in the same place paints the same";

    command("saveSignal", inWorkDir("scene.vmx"));
    clickPanelButton("reset");
    command("loadSignal", inWorkDir("scene.vmx"));
    const std::vector<unsigned> loaded = colorsOf(scan);
    EXPECT_GT(std::count(loaded.begin(), loaded.end(), 0xFFFF0000u), 0);
    EXPECT_GT(std::count(loaded.begin(), loaded.end(), 0xFF0000FFu), 0);
    command("exportHFSignal", inWorkDir("scene.hf"));
    EXPECT_EQ(message(), "HyperFun Export to " + inWorkDir("scene.hf") + " successful.");

    // The view shows the paint.
    settle();
    const QImage& image = frame()->image();
    int reddish = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (frame()->getObjectAt(x, y) == scan && qRed(image.pixel(x, y)) > 80 &&
                qGreen(image.pixel(x, y)) < 30)
                ++reddish;
    EXPECT_GT(reddish, 20);

    // The saved model keeps everything the scan had, and the colours.
    ASSERT_TRUE(window->saveActiveObject(inWorkDir("painted.ply"), std::nullopt)) << message().toStdString();
    QString error;
    std::unique_ptr<PlyModel> saved = PlyModel::read(inWorkDir("painted.ply"), &error);
    ASSERT_NE(saved, nullptr) << error.toStdString();
    const QByteArray header = saved->fileHeader().text(PlyFormat::BinaryLittleEndian, -1, {});
    for (const char* line :
         {"comment scanned on Tuesday", "obj_info rig 7", "property float confidence", "property uchar flags",
          "element face 2", "property list uchar int vertex_indices", "property uchar red",
          "property float nx", "property float radius"})
        EXPECT_TRUE(header.contains(line)) << line;
    EXPECT_EQ(colorsOf(saved->takeObject().get()), loaded);

    // The batch command, from the scan and the saved scene, gives the editor's colours bit for bit.
    EXPECT_EQ(colorsInBatch(scanPath, "batch.ply", {"--hf", inWorkDir("batch.hf")}), loaded);
    QFile a(inWorkDir("scene.hf")), b(inWorkDir("batch.hf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // The saved model has its normals and radii, so the batch colours it as it streams through, and still
    // gives the editor's colours.
    EXPECT_EQ(colorsInBatch(inWorkDir("painted.ply"), "streamed.ply", {}), loaded);
}

// A model whose file has colours keeps them wherever no primitive claims a surfel: after a gesture, after
// taking it back, in the saved file and after a reset; a model whose file has none turns grey there, as the
// sample does.
TEST_F(EditorSession, AModelKeepsTheColoursOfItsFileWhereNoPrimitiveClaimsIt)
{
    Object* const builtIn = sample;
    for (const bool colours : {true, false}) {
        SCOPED_TRACE(colours ? "a coloured file" : "a file without colours");
        const QString name = colours ? "coloured" : "plain";
        ASSERT_EQ(window->openFiles({writeKnot(inWorkDir(name + ".ply"), colours)}), 1)
            << message().toStdString();
        Object* knot = scene->getActiveObject();
        ASSERT_EQ(knot->getName(), name);
        const unsigned n = knot->getSurfelCollection()->getNofSurfels();
        const std::vector<unsigned> unclaimed =
            colours ? ownColors(n) : std::vector<unsigned>(n, 0xFFA0A0A0u);
        if (colours) {
            ASSERT_EQ(colorsOf(knot), unclaimed);
        }
        settle();
        sample = knot;

        chooseTexture("red");
        choosePrimitive("sphere");
        const QPoint from = samplePixel();
        ASSERT_GE(from.x(), 0);
        drag(from, from + QPoint(30, 0));
        const std::vector<unsigned> painted = colorsOf(knot);
        unsigned red = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (painted[i] == 0xFFFF0000u)
                ++red;
            else
                ASSERT_EQ(painted[i], unclaimed[i]) << "surfel " << i;
        }
        EXPECT_GT(red, 50u);
        EXPECT_LT(red, n / 2);

        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(colorsOf(knot), unclaimed) << "taking the gesture back";
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(colorsOf(knot), painted);

        ASSERT_TRUE(window->saveActiveObject(inWorkDir(name + "-painted.ply"), std::nullopt));
        QString error;
        std::unique_ptr<PlyModel> saved = PlyModel::read(inWorkDir(name + "-painted.ply"), &error);
        ASSERT_NE(saved, nullptr) << error.toStdString();
        EXPECT_EQ(colorsOf(saved->takeObject().get()), painted);

        clickPanelButton("reset");
        EXPECT_EQ(colorsOf(knot), unclaimed) << "after a reset";
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(colorsOf(knot), painted) << "the reset taken back";
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(colorsOf(knot), unclaimed) << "and the gesture";
        scene->removeObject(knot, true);
        sample = builtIn;
    }
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The noise tables are the same in every process: the editor and two runs of the batch command colour the
// scan with a scene of every noise pattern (five slabs across the knot) into the same bytes.
TEST_F(EditorSession, NoiseColoursAreTheSameInEveryProcess)
{
    const QString scanPath = writeScan(inWorkDir("scan.ply"));
    QByteArray text = "TEXTURES\n";
    for (int pattern = 0; pattern < 5; ++pattern)
        text += "1 PerlinNoiseColorTexture P" + QByteArray::number(pattern) +
                " 200 30 0 0 60 220 0.3 16 8 0.2 1.8 " + QByteArray::number(pattern) + "\n";
    text += "0 \nVTT\n";
    // Slabs 44 units wide along x, each with one pattern, joined from the left: U1 = (B0 U B1), U2 = (U1 U
    // B2)...
    for (int slab = 0; slab < 5; ++slab)
        text += QByteArray::number(10 + slab) + " -1 -1 primitive block B" + QByteArray::number(slab) + " " +
                QByteArray::number(-110 + 44 * slab) + " -150 -150 44 300 300 P" + QByteArray::number(slab) +
                "\n";
    text += "1 10 11 operator union U1\n";
    for (int u = 2; u <= 4; ++u)
        text += QByteArray::number(u) + " " + QByteArray::number(u - 1) + " " + QByteArray::number(10 + u) +
                " operator union U" + QByteArray::number(u) + "\n";
    text += "0\n";
    QFile sceneFile(inWorkDir("scene.vmx"));
    ASSERT_TRUE(sceneFile.open(QIODevice::WriteOnly));
    sceneFile.write(text);
    sceneFile.close();

    ASSERT_EQ(window->openFiles({scanPath}), 1) << message().toStdString();
    command("loadSignal", inWorkDir("scene.vmx"));
    EXPECT_EQ(message(), "Done.");
    ASSERT_TRUE(window->saveActiveObject(inWorkDir("editor.ply"), std::nullopt)) << message().toStdString();

    const std::vector<unsigned> first = colorsInBatch(scanPath, "batch1.ply", {});
    // Tables built from the clock would agree within one second; the second run starts in a later one.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QThread::msleep(50);
    colorsInBatch(scanPath, "batch2.ply", {});
    // Every pattern mixes its two colours somewhere, so the noise really took part.
    std::set<unsigned> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), 20u);
    const QByteArray batch = contentsOf(inWorkDir("batch1.ply"));
    ASSERT_FALSE(batch.isEmpty());
    EXPECT_TRUE(batch == contentsOf(inWorkDir("batch2.ply"))) << "two runs of the batch command differ";
    EXPECT_TRUE(batch == contentsOf(inWorkDir("editor.ply")))
        << "the editor's colours differ from the batch's";
}

// Normals named normal_x normal_y normal_z are the model's: the editor estimates only the radii, and the
// saved model keeps its normals where they were, with no nx ny nz beside them.
TEST_F(EditorSession, NormalsNamedNormalXAreUsedAndSavedInTheirOwnProperties)
{
    const Vector3D normal(0.6f, 0.0f, -0.8f);
    ASSERT_EQ(window->openFiles({writeScan(inWorkDir("scan.ply"), normal)}), 1) << message().toStdString();
    const Object* scan = scene->getActiveObject();
    ASSERT_NE(scan, nullptr);
    const SurfelCollection* surfels = scan->getSurfelCollection();
    ASSERT_GT(surfels->getNofSurfels(), 19000u);
    unsigned fileNormals = 0, estimatedRadii = 0;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        fileNormals += surfels->getSurfel(i)->getNormal() == normal;
        estimatedRadii += surfels->getSurfel(i)->getRadius() != 1.0f;
    }
    EXPECT_EQ(fileNormals, surfels->getNofSurfels());
    EXPECT_EQ(estimatedRadii, surfels->getNofSurfels());

    ASSERT_TRUE(window->saveActiveObject(inWorkDir("saved.ply"), std::nullopt)) << message().toStdString();
    QString error;
    std::unique_ptr<PlyModel> saved = PlyModel::read(inWorkDir("saved.ply"), &error);
    ASSERT_NE(saved, nullptr) << error.toStdString();
    const QByteArray header = saved->fileHeader().text(PlyFormat::BinaryLittleEndian, -1, {});
    EXPECT_TRUE(header.contains("property float z\nproperty float normal_x\nproperty float normal_y\n"
                                "property float normal_z\nproperty float confidence\n"))
        << header.toStdString();
    EXPECT_TRUE(header.contains("property uchar flags\nproperty uchar red\nproperty uchar green\n"
                                "property uchar blue\nproperty float radius\n"))
        << header.toStdString();
    EXPECT_FALSE(header.contains(" nx\n")) << header.toStdString();
    std::unique_ptr<Object> reread = saved->takeObject();
    for (unsigned i = 0; i < surfels->getNofSurfels(); i += 997) {
        const SurfelInterface* s = reread->getSurfelCollection()->getSurfel(i);
        EXPECT_EQ(s->getNormal(), normal) << i;
        EXPECT_EQ(s->getRadius(), surfels->getSurfel(i)->getRadius()) << i;
    }
}

TEST_F(EditorSession, AFileThatCannotBeReadIsReportedAndNothingIsAdded)
{
    QFile bad(inWorkDir("bad.ply"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nend_header\n1 2\n");
    bad.close();
    const unsigned objects = scene->getNofObjects();
    ModalDialogAnswerer answerer({[](QWidget* box) { static_cast<QDialog*>(box)->accept(); }});
    EXPECT_EQ(window->openFiles({inWorkDir("bad.ply")}), 0);
    EXPECT_TRUE(message().contains("bad.ply")) << message().toStdString();
    EXPECT_EQ(scene->getNofObjects(), objects);
}

TEST_F(EditorSession, ASmallModelGetsAHintAboutItsSize)
{
    std::unique_ptr<Object> tiny(SampleObject::createSphere("tiny", 500, 2.0f));
    // The size is its box's diagonal.
    EXPECT_TRUE(ModelFiles::sizeHint(*tiny).startsWith("tiny is 6.92 units across"))
        << ModelFiles::sizeHint(*tiny).toStdString();
    EXPECT_TRUE(ModelFiles::sizeHint(*sample).isNull());
}

// A click the user makes while a gesture's colouring holds the window up is the window system's: queued on
// the window, delivered once the colouring is over. Made in a moment it is acted on; made while the window
// stood frozen, it is not (it would act on a window that has changed since). The click is on the navigation
// tool's button, which stays where it is while the gesture adds its object to the object list.
TEST_F(EditorSession, AClickMadeWhileAGestureColoursIsActedOnOnlyIfTheWindowDidNotFreeze)
{
    struct Case
    {
        const char* name;
        int colouringMs;
        bool acted;
    };
    const Case cases[] = {{"a quick colouring", 0, true},
                          {"a long colouring", StaleInputFilter::blockedMs + 150, false}};
    choosePrimitive("sphere");
    for (const Case& c : cases) {
        QCoreApplication::processEvents();
        QToolButton* navigate = window->navigationTool()->getToolButton();
        const QPoint at = navigate->mapTo(window.get(), navigate->rect().center());
        settle();

        bool clicked = false;
        const QMetaObject::Connection during = QObject::connect(
            StatusBar::getInstance(), &StatusBar::progressChanged, window.get(), [&](int, bool) {
                if (clicked)
                    return;
                clicked = true;
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(
                        window->windowHandle(),
                        new QMouseEvent(type, at, window->mapToGlobal(at), Qt::LeftButton,
                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                        Qt::NoModifier));
                QThread::msleep(c.colouringMs);
            });
        const QPoint from = samplePixel();
        ASSERT_GE(from.x(), 0) << c.name;
        QElapsedTimer held;
        held.start();
        drag(from, from + QPoint(20, 0));
        const qint64 heldMs = held.elapsed();
        QObject::disconnect(during);
        ASSERT_TRUE(clicked) << c.name << ": the gesture coloured nothing";
        QTest::qWait(StaleInputFilter::blockedMs + 300);
        // On a slow or busy machine (a sanitizer build, say) the quick colouring itself may hold the window
        // up as long as a freeze; the click is then rightly dropped, and the case says nothing.
        if (!c.acted || heldMs < StaleInputFilter::blockedMs / 2) {
            EXPECT_EQ(window->selectedTool() == window->navigationTool(), c.acted) << c.name;
        }
        selectTool();
        settle();
    }
}

// The batch command's answers to a command line it cannot use, to files it cannot read, and to a folder of
// models.
TEST(BatchCommand, ExitStatusesAndFolders)
{
    QTemporaryDir dir;
    const auto run = [](const QStringList& arguments) {
        QProcess batch;
        batch.start(QStringLiteral(VOMEX_BATCH_PATH), arguments);
        batch.waitForFinished(60000);
        return std::pair{batch.exitCode(), QString::fromUtf8(batch.readAllStandardError())};
    };
    EXPECT_EQ(run({"--help"}).first, 0);
    EXPECT_EQ(run({}).first, 2);
    EXPECT_EQ(run({"--model", "x.ply"}).first, 2);
    EXPECT_EQ(run({"--model", "x.ply", "--scene", "s.vmx", "--png", "p.png", "--size", "big"}).first, 2);
    EXPECT_EQ(run({"--bogus"}).first, 2);

    QFile scene(dir.filePath("s.vmx"));
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly));
    scene.write(
        "TEXTURES\n1 SimpleColorTexture red 255 0 0\n0 \nVTT\n1 -1 -1 primitive sphere S 0 0 0 50 red\n0\n");
    scene.close();
    const auto [missingModel, missingMessage] = run({"--model", dir.filePath("missing.ply"), "--scene",
                                                     scene.fileName(), "--out", dir.filePath("o.ply")});
    EXPECT_EQ(missingModel, 1);
    EXPECT_TRUE(missingMessage.contains("missing.ply")) << missingMessage.toStdString();
    const auto [badScene, badMessage] =
        run({"--model", "x.ply", "--scene", dir.filePath("none.vmx"), "--out", dir.filePath("o.ply")});
    EXPECT_EQ(badScene, 1);
    EXPECT_TRUE(badMessage.contains("Error opening file")) << badMessage.toStdString();
    // The scene's sphere S would assign the program's colour array: the program from before stays as it was.
    const QByteArray program = "my_model(x[3],a[1],s[3])\n{\nmy_model = 1;\n}\n";
    QFile hf(dir.filePath("s.hf"));
    ASSERT_TRUE(hf.open(QIODevice::WriteOnly));
    ASSERT_EQ(hf.write(program), program.size());
    hf.close();
    writeScan(dir.filePath("scan.ply"));
    const auto [refused, refusedMessage] =
        run({"--model", dir.filePath("scan.ply"), "--scene", scene.fileName(), "--hf", hf.fileName()});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(refusedMessage.endsWith("vomex-batch: " + hf.fileName() +
                                        ": the node name \"S\" is the program's colour array \"s\"\n"))
        << refusedMessage.toStdString();
    ASSERT_TRUE(hf.open(QIODevice::ReadOnly));
    EXPECT_EQ(hf.readAll(), program);

    // A folder of models: one coloured file and one picture per model, named after it.
    QDir().mkpath(dir.filePath("models"));
    writeScan(dir.filePath("models/a.ply"));
    writeScan(dir.filePath("models/b.ply"));
    const auto [folder, folderMessage] =
        run({"--model", dir.filePath("models"), "--scene", scene.fileName(), "--out", dir.filePath("out"),
             "--png", dir.filePath("pictures"), "--size", "320x240"});
    EXPECT_EQ(folder, 0) << folderMessage.toStdString();
    for (const char* name : {"out/a.ply", "out/b.ply"})
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;
    const QImage picture(dir.filePath("pictures/a.png"));
    EXPECT_EQ(picture.size(), QSize(320, 240));
}

} // namespace
