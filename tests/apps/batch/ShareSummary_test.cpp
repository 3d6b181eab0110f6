#include "ShareSummary.h"

#include "QtPrinters.h"
#include "ShareReport.h"
#include "TemporaryFolder.h"

#include <QDateTime>

namespace {

class ShareSummaryTest : public TemporaryFolderTest
{
protected:
    // Writes the report of share with one coloured model of points points and, if given, one failure; the
    // report's file time is age seconds in the past.
    void report(const Share& share, std::uint64_t points, const QString& failure = {},
                const QByteArray& digest = "d1", int age = 0)
    {
        ShareReport r(share, "/s.vmx", digest, "1", 2);
        r.setSeconds(1.5 * share.index());
        r.add({"/t/in.las",
               QStringLiteral("t%1.las").arg(share.index()),
               10,
               1,
               12,
               2,
               ShareReport::Outcome::Colored,
               points,
               1,
               {}});
        r.add({"/t/old.las",
               QStringLiteral("o%1.las").arg(share.index()),
               10,
               1,
               12,
               2,
               ShareReport::Outcome::Skipped,
               5,
               0,
               {}});
        if (!failure.isEmpty())
            r.add({"/t/bad.las", "bad.las", 10, 1, 0, 0, ShareReport::Outcome::Failed, 0, 0, failure});
        ASSERT_TRUE(r.write(dir.path(), nullptr));
        QFile file(path(ShareReport::fileName(share)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
    }
    QStringList lines() { return ShareSummary::of(dir.path()).text().split('\n', Qt::SkipEmptyParts); }
};

TEST_F(ShareSummaryTest, SumsTheSharesOfTheSplit)
{
    report(Share(1, 3), 100);
    report(Share(2, 3), 200);
    report(Share(3, 3), 300);
    EXPECT_EQ(lines(), QStringList({"shares: 3 of 3 reported",
                                    "models: 6: 3 coloured, 3 skipped as complete, 0 failed", "points: 615",
                                    "seconds: 9.0 in all, 4.5 in the longest share"}));
    EXPECT_TRUE(ShareSummary::of(dir.path()).complete());
}

// What keeps a survey from being done is listed, one line each, and the summary is not complete: failures,
// shares without a report, unreadable reports, shares coloured with another scene. Reports of an earlier
// split (older than the newest) are named and not summed, but do not keep it from being complete.
TEST_F(ShareSummaryTest, ListsWhatIsNotDone)
{
    struct Case
    {
        const char* what;
        std::function<void()> reports;
        QStringList extra; // lines after the four totals
        bool complete;
    };
    const Case cases[] = {
        {"a failure",
         [&] {
             report(Share(1, 2), 1, "/t/bad.las: byte offset 7: the file ends");
             report(Share(2, 2), 1);
         },
         {"failed: /t/bad.las: byte offset 7: the file ends"},
         false},
        {"a missing share",
         [&] {
             report(Share(1, 3), 1);
             report(Share(3, 3), 1);
         },
         {"missing: share 2/3"},
         false},
        {"an unreadable report",
         [&] {
             report(Share(1, 1), 1);
             writeFile(".vomex-share-2.json", "{");
         },
         {"unreadable: " + path(".vomex-share-2.json") + ": byte offset 1: unterminated object"},
         false},
        {"another scene",
         [&] {
             report(Share(1, 2), 1, {}, "d2", 10);
             report(Share(2, 2), 1);
         },
         {"missing: share 1/2", "other scene: share 1/2 (.vomex-share-1.json, scene /s.vmx)"},
         false},
        {"an earlier split",
         [&] {
             report(Share(3, 4), 1, {}, "d1", 100);
             report(Share(1, 2), 1);
             report(Share(2, 2), 1);
         },
         {"stale: share 3/4 (.vomex-share-3.json, of an earlier split)"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(path(name));
        c.reports();
        EXPECT_EQ(lines().mid(4), c.extra);
        EXPECT_EQ(ShareSummary::of(dir.path()).complete(), c.complete);
    }
}

TEST_F(ShareSummaryTest, AFolderWithoutReportsIsNotDone)
{
    EXPECT_EQ(lines(), QStringList({"shares: no share report in " + dir.path()}));
    EXPECT_FALSE(ShareSummary::of(dir.path()).complete());
}

} // namespace
