#include "ShareRun.h"

#include "ColorVomexTree.h"
#include "ModelColorizer.h"
#include "QtPrinters.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurveyTiles.h"
#include "TemporaryFolder.h"

#include <QDateTime>
#include <QDir>

#include <map>

namespace {

// A survey of three small tiles (binary PLY, which the colorizer streams, and LAS) and a tree of one red
// sphere, run share by share into an output folder.
class ShareRunTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        tree.insertPrimitive(new SpherePrimitive("Hill", {50, 50, 0}, 40, &red), nullptr);
        QDir(dir.path()).mkpath("tiles/sub");
        writeFile("tiles/a.ply", survey::tilePly(0, 300));
        writeFile("tiles/sub/b.las", survey::tileLas(1, 200));
        writeFile("tiles/c.ply", survey::tilePly(2, 100));
    }
    ModelList list()
    {
        QString error;
        bool refused = false;
        std::optional<ModelList> l = ModelList::read(path("tiles"), path("out"), &error, &refused);
        EXPECT_TRUE(l) << error.toStdString();
        return *l;
    }
    // Runs share of the survey with the scene digest and version given; the outcome of each output.
    std::map<QString, ShareReport::Outcome> run(const Share& share, const QByteArray& digest = "d1",
                                                const QString& version = "1", bool* ok = nullptr,
                                                QStringList* complaints = nullptr)
    {
        QDir().mkpath(path("out"));
        ModelColorizer colorizer(tree);
        ShareRun r(colorizer, path("out"), ShareReport(share, path("scene.vmx"), digest, version, 1));
        QStringList said;
        const bool done = r.run(list().share(share), [&said](const QString& m) { said << m; });
        if (ok)
            *ok = done;
        if (complaints)
            *complaints = said;
        std::map<QString, ShareReport::Outcome> outcomes;
        for (const ShareReport::Entry& e : r.report().entries())
            outcomes[e.output] = e.outcome;
        return outcomes;
    }
    QByteArray output(const QString& name) { return readFile(path("out/" + name)); }
    void setModified(const QString& name, const QDateTime& time)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    SimpleColorTexture red{"red", {255, 0, 0}};
    ColorVomexTree tree;
};

constexpr auto colored = ShareReport::Outcome::Colored;
constexpr auto skipped = ShareReport::Outcome::Skipped;
constexpr auto failed = ShareReport::Outcome::Failed;

// A share colours its models, each under its relative path; run again it skips them all and leaves the
// files as they were; coloured again from scratch it writes the same bytes.
TEST_F(ShareRunTest, ASecondRunSkipsWhatIsCompleteAndAFreshOneWritesTheSameBytes)
{
    bool ok = false;
    const std::map<QString, ShareReport::Outcome> all{
        {"a.ply", colored}, {"c.ply", colored}, {"sub/b.las", colored}};
    EXPECT_EQ(run(Share(), "d1", "1", &ok), all);
    EXPECT_TRUE(ok);
    std::map<QString, QByteArray> first;
    std::map<QString, QDateTime> times;
    for (const auto& [name, outcome] : all) {
        first[name] = output(name);
        times[name] = QFileInfo(path("out/" + name)).lastModified();
        EXPECT_FALSE(first[name].isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(run(Share(), "d1", "1", &ok),
              (std::map<QString, ShareReport::Outcome>{
                  {"a.ply", skipped}, {"c.ply", skipped}, {"sub/b.las", skipped}}));
    EXPECT_TRUE(ok);
    for (const auto& [name, outcome] : all)
        EXPECT_EQ(QFileInfo(path("out/" + name)).lastModified(), times[name]) << name.toStdString();

    ASSERT_TRUE(QDir(path("out")).removeRecursively());
    EXPECT_EQ(run(Share()), all);
    for (const auto& [name, outcome] : all)
        EXPECT_TRUE(output(name) == first[name]) << name.toStdString() << " differs";
}

// After a first run, each change makes exactly the outputs it touches incomplete: a changed input, an
// output changed or removed since, another scene or another version of the command, an output that no
// report records (a run stopped before it could record it).
TEST_F(ShareRunTest, WhatChangedSinceIsColouredAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        QByteArray digest;
        QString version;
        std::map<QString, ShareReport::Outcome> expected;
    };
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    const Case cases[] = {
        {"an input rewritten",
         [&] { writeFile("tiles/a.ply", survey::tilePly(0, 301)); },
         "d1",
         "1",
         {{"a.ply", colored}, {"c.ply", skipped}, {"sub/b.las", skipped}}},
        {"an input touched",
         [&] { setModified("tiles/sub/b.las", later); },
         "d1",
         "1",
         {{"a.ply", skipped}, {"c.ply", skipped}, {"sub/b.las", colored}}},
        {"an output changed",
         [&] { writeFile("out/c.ply", "not a tile"); },
         "d1",
         "1",
         {{"a.ply", skipped}, {"c.ply", colored}, {"sub/b.las", skipped}}},
        {"an output touched",
         [&] { setModified("out/a.ply", later); },
         "d1",
         "1",
         {{"a.ply", colored}, {"c.ply", skipped}, {"sub/b.las", skipped}}},
        {"an output removed",
         [&] { QFile::remove(path("out/sub/b.las")); },
         "d1",
         "1",
         {{"a.ply", skipped}, {"c.ply", skipped}, {"sub/b.las", colored}}},
        {"another scene", [] {}, "d2", "1", {{"a.ply", colored}, {"c.ply", colored}, {"sub/b.las", colored}}},
        {"another version",
         [] {},
         "d1",
         "2",
         {{"a.ply", colored}, {"c.ply", colored}, {"sub/b.las", colored}}},
        {"no report",
         [&] { QFile::remove(path("out/.vomex-share-1.json")); },
         "d1",
         "1",
         {{"a.ply", colored}, {"c.ply", colored}, {"sub/b.las", colored}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(path("out")).removeRecursively());
        writeFile("tiles/a.ply", survey::tilePly(0, 300));
        ASSERT_EQ(run(Share()).size(), 3u);
        c.change();
        EXPECT_EQ(run(Share(), c.digest, c.version), c.expected);
    }
}

// The reports of every share count, whatever the split they came from: a survey run as one share and then
// in three skips every output in the shares whose reports take other names. (Share 1 of three replaces the
// report of share 1 of one, so what only that recorded is coloured again: resubmitted with the same share
// count, an array resumes whole.)
TEST_F(ShareRunTest, ReportsOfAnotherSplitCount)
{
    run(Share());
    for (int s = 2; s <= 3; ++s)
        for (const auto& [name, outcome] : run(Share(s, 3)))
            EXPECT_EQ(outcome, skipped) << name.toStdString() << " in share " << s;
}

// A model that cannot be coloured is recorded with its message and complained about; the others are
// coloured, and the run says that one failed. The failure is tried again in the next run.
TEST_F(ShareRunTest, AFailureIsRecordedAndTheOthersGoOn)
{
    writeFile("tiles/c.ply", survey::tilePly(2, 100).chopped(10));
    bool ok = true;
    QStringList complaints;
    const std::map<QString, ShareReport::Outcome> expected{
        {"a.ply", colored}, {"c.ply", failed}, {"sub/b.las", colored}};
    EXPECT_EQ(run(Share(), "d1", "1", &ok, &complaints), expected);
    EXPECT_FALSE(ok);
    ASSERT_EQ(complaints.size(), 1);
    EXPECT_TRUE(complaints[0].startsWith(path("tiles/c.ply") + ": byte offset "))
        << complaints[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("out/c.ply")));
    const std::vector<ShareReport::Found> reports = ShareReport::readAll(path("out"), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.failures(), 1);

    writeFile("tiles/c.ply", survey::tilePly(2, 100));
    EXPECT_EQ(run(Share(), "d1", "1", &ok),
              (std::map<QString, ShareReport::Outcome>{
                  {"a.ply", skipped}, {"c.ply", colored}, {"sub/b.las", skipped}}));
    EXPECT_TRUE(ok);
}

} // namespace
