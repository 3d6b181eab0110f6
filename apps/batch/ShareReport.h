#pragma once

#include "Share.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The record of what one share of a survey did, which the batch command keeps in the output folder as
// .vomex-share-I.json, written whole or not at all, again after each model: the share, the scene (its path
// and the SHA-256 digest of its bytes), the command's version and threads, the run's seconds, and for each
// model of the share its input and output with their sizes and times, its points and seconds, or the message
// of its failure. A later run of any share reads every report of the folder to learn which outputs are
// complete.
class ShareReport final
{
public:
    enum class Outcome
    {
        Colored,
        Skipped, // complete from an earlier run
        Failed
    };

    struct Entry
    {
        QString input;  // absolute
        QString output; // relative to the output folder
        std::uint64_t inputBytes = 0;
        qint64 inputModified = 0; // milliseconds since 1970
        std::uint64_t outputBytes = 0;
        qint64 outputModified = 0;
        Outcome outcome = Outcome::Failed;
        std::uint64_t points = 0;
        double seconds = 0;
        QString error; // a failure's message
    };

    // A report read from a folder, with its file's path and time.
    struct Found;

    ShareReport(const Share& share, const QString& scene, const QByteArray& sceneDigest,
                const QString& version, int threads);

    const Share& share() const { return of; }
    const QString& scene() const { return scenePath; }
    // Hexadecimal.
    const QByteArray& sceneDigest() const { return digest; }
    const QString& version() const { return commandVersion; }
    int threads() const { return threadCount; }
    double seconds() const { return runSeconds; }
    void setSeconds(double seconds) { runSeconds = seconds; }
    const std::vector<Entry>& entries() const { return models; }
    void add(const Entry& entry) { models.push_back(entry); }
    std::uint64_t points() const;
    int failures() const;

    // ".vomex-share-I.json".
    static QString fileName(const Share& share);
    QByteArray toJson() const;
    // Nullopt with the message in *error (if not null) for text that is not a share report.
    static std::optional<ShareReport> fromJson(const QByteArray& json, QString* error);
    // Writes the report into folder as fileName(share()) through a temporary file that replaces an earlier
    // report only once it is whole; false with the message in *error (if not null).
    bool write(const QString& folder, QString* error) const;
    // Every share report in folder that reads; the messages of those that do not go to *problems (if not
    // null).
    static std::vector<Found> readAll(const QString& folder, QStringList* problems);

private:
    Share of;
    QString scenePath;
    QByteArray digest;
    QString commandVersion;
    int threadCount = 1;
    double runSeconds = 0;
    std::vector<Entry> models;
};

// A report read from a folder, with the file's path and time of last change (milliseconds since 1970).
struct ShareReport::Found
{
    QString path;
    qint64 modified = 0;
    ShareReport report;
};
