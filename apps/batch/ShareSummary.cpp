/*
 * Sums a folder's share reports into totals and lists of what went wrong. The newest report sets
 * the split and the scene; reports that differ from it are listed by name and left out of the
 * totals. Both text and complete work from the fields that of fills in.
 */
#include "ShareSummary.h"

#include "ShareReport.h"

#include <QFileInfo>

#include <algorithm>
#include <set>

ShareSummary ShareSummary::of(const QString& folder)
{
    ShareSummary summary;
    summary.folder = folder;
    const std::vector<ShareReport::Found> found = ShareReport::readAll(folder, &summary.unreadable);
    const auto newest = std::max_element(
        found.begin(), found.end(), [](const auto& a, const auto& b) { return a.modified < b.modified; });
    // With no readable report shares stays 0, which text and complete take as nothing reported;
    // the unreadable files are still listed.
    if (newest == found.end())
        return summary;
    const ShareReport& latest = newest->report;
    summary.shares = latest.share().count();
    std::set<int> seen;
    for (const ShareReport::Found& f : found) {
        const ShareReport& report = f.report;
        const QString name = QFileInfo(f.path).fileName();
        // After a split of four, a rerun in two replaces the reports of shares 1 and 2 and leaves
        // those of 3 and 4, which end up here as stale.
        if (report.share().count() != summary.shares) {
            summary.stale
                << QStringLiteral("share %1 (%2, of an earlier split)").arg(report.share().text(), name);
            continue;
        }
        // Skipping the report before its index enters seen means that this share is also listed as
        // missing.
        if (report.sceneDigest() != latest.sceneDigest()) {
            summary.otherScene
                << QStringLiteral("share %1 (%2, scene %3)").arg(report.share().text(), name, report.scene());
            continue;
        }
        seen.insert(report.share().index());
        ++summary.reported;
        summary.points += report.points();
        summary.seconds += report.seconds();
        // The sum of the seconds is the work of all shares together; the longest is what one share
        // took at most.
        summary.longest = std::max(summary.longest, report.seconds());
        for (const ShareReport::Entry& entry : report.entries()) {
            switch (entry.outcome) {
            case ShareReport::Outcome::Colored:
                ++summary.colored;
                break;
            case ShareReport::Outcome::Skipped:
                ++summary.skipped;
                break;
            case ShareReport::Outcome::Failed:
                ++summary.failed;
                summary.failures << entry.error;
                break;
            }
        }
    }
    for (int index = 1; index <= summary.shares; ++index)
        if (!seen.count(index))
            summary.missing << QStringLiteral("share %1/%2").arg(index).arg(summary.shares);
    return summary;
}

QString ShareSummary::text() const
{
    QStringList lines;
    if (shares == 0) {
        lines << QStringLiteral("shares: no share report in %1").arg(folder);
    } else {
        lines << QStringLiteral("shares: %1 of %2 reported").arg(reported).arg(shares);
        lines << QStringLiteral("models: %1: %2 coloured, %3 skipped as complete, %4 failed")
                     .arg(colored + skipped + failed)
                     .arg(colored)
                     .arg(skipped)
                     .arg(failed);
        lines << QStringLiteral("points: %1").arg(points);
        lines << QStringLiteral("seconds: %1 in all, %2 in the longest share")
                     .arg(seconds, 0, 'f', 1)
                     .arg(longest, 0, 'f', 1);
    }
    // The labels of the lines, in print order; an empty list prints nothing.
    const std::pair<const char*, const QStringList*> lists[] = {{"failed", &failures},
                                                                {"missing", &missing},
                                                                {"unreadable", &unreadable},
                                                                {"stale", &stale},
                                                                {"other scene", &otherScene}};
    for (const auto& [name, list] : lists)
        for (const QString& item : *list)
            lines << QString::fromLatin1(name) + QStringLiteral(": ") + item;
    // The text ends with a line break of its own, so the caller prints it as it is.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool ShareSummary::complete() const
{
    // Stale reports do not count against completeness: two good shares of two are complete beside
    // a leftover share 3/4, while three reported of four are not.
    return shares > 0 && reported == shares && failed == 0 && unreadable.isEmpty() && otherScene.isEmpty();
}
