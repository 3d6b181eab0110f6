#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the shares of a survey did, summed from the reports the batch command left in an output folder: which
// shares of the split reported and which did not, how many models were coloured, skipped as complete and
// failed, their points and seconds, and each failure. The split is that of the newest report; reports of
// another split (an earlier run with another share count) and shares coloured with another scene are named
// and not summed.
class ShareSummary final
{
public:
    // Reads every report in folder.
    static ShareSummary of(const QString& folder);

    // Lines of "name: value" for a person or a script: shares, models, points, seconds, then one line for
    // each failure, missing share, unreadable or stale report and share of another scene.
    QString text() const;
    // Whether every share of the split reported with the same scene and no model failed.
    bool complete() const;

private:
    QString folder;
    int reported = 0;
    int shares = 0;
    int colored = 0;
    int skipped = 0;
    int failed = 0;
    std::uint64_t points = 0;
    double seconds = 0;
    double longest = 0;
    QStringList failures;
    QStringList missing;
    QStringList unreadable;
    QStringList stale;
    QStringList otherScene;
};
