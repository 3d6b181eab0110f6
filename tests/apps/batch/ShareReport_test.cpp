/*
 * Writes a report into a temporary folder, reads the folder back through ShareReport::readAll and
 * compares the two, then checks what happens to damaged files and to a folder that does not exist.
 * The tests share one sample, share 3 of 8 with a model of each outcome, so its share fixes the
 * file name they expect and its entries fix the totals.
 */
#include "ShareReport.h"

#include "QtPrinters.h"
#include "TemporaryFolder.h"

#include <QDir>

namespace {

// The modification times are in milliseconds and need more than 32 bits, so a narrowed field would
// show up as a difference after reading back.
ShareReport sampleReport()
{
    ShareReport report(Share(3, 8), "/survey/scene.vmx", "ab12", "0.9.0", 4);
    report.setSeconds(12.5);
    report.add({"/survey/t1.las",
                "t1.las",
                28000227,
                1798244174907,
                34000227,
                1798244817809,
                ShareReport::Outcome::Colored,
                1000000,
                0.25,
                {}});
    // A skipped model still counts its points: 1000000 + 12 + 0 gives the 1000012 that the round
    // trip expects.
    report.add({"/survey/t2.ply",
                "sub/t2.ply",
                500,
                1798244174025,
                600,
                1798244818157,
                ShareReport::Outcome::Skipped,
                12,
                0,
                {}});
    report.add({"/survey/t3.las", "t3.las", 0, 0, 0, 0, ShareReport::Outcome::Failed, 0, 0.01,
                "/survey/t3.las: cannot open the file: No such file or directory"});
    return report;
}

void expectSame(const ShareReport& a, const ShareReport& b)
{
    EXPECT_EQ(a.share().text(), b.share().text());
    EXPECT_EQ(a.scene(), b.scene());
    EXPECT_EQ(a.sceneDigest(), b.sceneDigest());
    EXPECT_EQ(a.version(), b.version());
    EXPECT_EQ(a.threads(), b.threads());
    EXPECT_EQ(a.seconds(), b.seconds());
    // The loop indexes b by the size of a, so a differing count has to stop here. ASSERT leaves
    // only this function; the calling test carries on.
    ASSERT_EQ(a.entries().size(), b.entries().size());
    for (std::size_t i = 0; i < a.entries().size(); ++i) {
        const ShareReport::Entry &x = a.entries()[i], &y = b.entries()[i];
        SCOPED_TRACE(x.output.toStdString());
        EXPECT_EQ(x.input, y.input);
        EXPECT_EQ(x.output, y.output);
        EXPECT_EQ(x.inputBytes, y.inputBytes);
        EXPECT_EQ(x.inputModified, y.inputModified);
        EXPECT_EQ(x.outputBytes, y.outputBytes);
        EXPECT_EQ(x.outputModified, y.outputModified);
        EXPECT_EQ(x.outcome, y.outcome);
        EXPECT_EQ(x.points, y.points);
        // Compared exactly: 0.01 has no exact binary form, so the file must hold enough digits to
        // give back the same double.
        EXPECT_EQ(x.seconds, y.seconds);
        EXPECT_EQ(x.error, y.error);
    }
}

using ShareReportTest = TemporaryFolderTest;

// A report written to a folder reads back as it was, with its totals; the file is named after the share.
TEST_F(ShareReportTest, RoundTripsThroughItsFile)
{
    const ShareReport report = sampleReport();
    EXPECT_EQ(report.points(), 1000012u);
    EXPECT_EQ(report.failures(), 1);
    QString error;
    ASSERT_TRUE(report.write(dir.path(), &error)) << error.toStdString();
    // The leading dot hides the file on Unix, hence QDir::Hidden. Comparing the whole listing also
    // shows that writing leaves no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".vomex-share-3.json"}));
    const QByteArray json = readFile(path(".vomex-share-3.json"));
    for (const char* field : {"\"points\": 1000012", "\"failures\": 1", "\"status\": \"skipped\""})
        EXPECT_TRUE(json.contains(field)) << field;
    const std::vector<ShareReport::Found> found = ShareReport::readAll(dir.path(), nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, path(".vomex-share-3.json"));
    expectSame(found[0].report, report);
}

// Files that are not reports are named with the reason and left out; the others still read.
TEST_F(ShareReportTest, UnreadableReportsAreNamedAndLeftOut)
{
    ASSERT_TRUE(sampleReport().write(dir.path(), nullptr));
    // In turn: JSON cut short, share 2 of only 1, an array where an object belongs, and a model
    // record with nothing but a status. Their numbers leave out 3, which would overwrite the good
    // report.
    const std::pair<const char*, QByteArray> damaged[] = {
        {".vomex-share-1.json", "{\"share\": 1, \"shares\""},
        {".vomex-share-2.json", "{\"share\": 2, \"shares\": 1, \"models\": [], \"scene_sha256\": \"ab\"}"},
        {".vomex-share-4.json", "[1, 2]"},
        {".vomex-share-5.json",
         "{\"share\": 5, \"shares\": 8, \"scene_sha256\": \"ab\", \"models\": [{\"status\": \"done\"}]}"},
    };
    for (const auto& [name, bytes] : damaged)
        writeFile(name, bytes);
    QStringList problems;
    const std::vector<ShareReport::Found> found = ShareReport::readAll(dir.path(), &problems);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].report.share().text(), "3/8");
    // The problems are expected in the order of the file names; the checks below index them by it.
    ASSERT_EQ(problems.size(), 4);
    EXPECT_TRUE(problems[0].startsWith(path(".vomex-share-1.json") + ": byte offset "))
        << problems[0].toStdString();
    EXPECT_EQ(problems[1], path(".vomex-share-2.json") + ": it is not a share report");
    EXPECT_EQ(problems[2], path(".vomex-share-4.json") + ": it is not a share report");
    // Models are counted from 1 in the message, so the first element of the array is model 1.
    EXPECT_EQ(problems[3], path(".vomex-share-5.json") + ": model 1 of the report is not a model's record");
}

// A folder that cannot take the report says so, with the system's reason.
TEST_F(ShareReportTest, AFailedWriteIsReported)
{
    QString error;
    // The folder is never made, and write must fail rather than create it.
    EXPECT_FALSE(sampleReport().write(path("missing"), &error));
    EXPECT_EQ(error, "cannot write the report " + path("missing/.vomex-share-3.json") +
                         ": No such file or directory");
}

} // namespace
