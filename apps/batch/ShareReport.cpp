/*
 * Keeps the record of one share's run and stores it as a JSON file in a folder. write() saves what
 * toJson() makes of the entries; readAll() finds such files by name and hands each to fromJson(),
 * which checks the fields it cannot do without and rebuilds the report. The totals of points and
 * failures are computed from the entries on each call and are not read back. Field names and
 * outcome texts have to stay the same in both directions, or stored reports are refused or lose
 * values.
 */
#include "ShareReport.h"

#include "DeviceTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace {

// Writing and reading both search this one table. An outcome missing from it would be written with
// an empty status, which fromJson() refuses.
constexpr std::array<std::pair<ShareReport::Outcome, const char*>, 3> outcomeNames = {
    {{ShareReport::Outcome::Colored, "coloured"},
     {ShareReport::Outcome::Skipped, "skipped"},
     {ShareReport::Outcome::Failed, "failed"}}};

std::optional<ShareReport::Outcome> outcomeNamed(const QString& name)
{
    for (const auto& [outcome, text] : outcomeNames)
        if (name == QLatin1String(text))
            return outcome;
    return std::nullopt;
}

QString nameOf(ShareReport::Outcome outcome)
{
    for (const auto& [o, text] : outcomeNames)
        if (o == outcome)
            return QString::fromLatin1(text);
    return {};
}

// Sizes and times are whole numbers far below 2^53, which a JSON number holds exactly.
std::uint64_t count(const QJsonValue& value)
{
    // A missing field or one that is not a number gives 0. Negative numbers are raised to 0 first,
    // because converting them to an unsigned type is not defined.
    return std::uint64_t(std::max(0.0, value.toDouble()));
}

} // namespace

ShareReport::ShareReport(const Share& share, const QString& scene, const QByteArray& sceneDigest,
                         const QString& version, int threads)
    : of(share), scenePath(scene), digest(sceneDigest), commandVersion(version), threadCount(threads)
{
}

std::uint64_t ShareReport::points() const
{
    std::uint64_t sum = 0;
    for (const Entry& entry : models)
        sum += entry.points;
    return sum;
}

int ShareReport::failures() const
{
    return int(std::count_if(models.begin(), models.end(),
                             [](const Entry& entry) { return entry.outcome == Outcome::Failed; }));
}

// The name holds the index but not the count: share 3 of 4 and share 3 of 8 use the same file, so
// in one folder the later report replaces the earlier. The pattern in readAll() has to match this
// name.
QString ShareReport::fileName(const Share& share)
{
    return QStringLiteral(".vomex-share-%1.json").arg(share.index());
}

QByteArray ShareReport::toJson() const
{
    QJsonArray list;
    for (const Entry& entry : models) {
        QJsonObject model{{"input", entry.input},
                          {"output", entry.output},
                          {"input_bytes", double(entry.inputBytes)},
                          {"input_modified_ms", double(entry.inputModified)},
                          {"status", nameOf(entry.outcome)},
                          {"points", double(entry.points)},
                          {"seconds", entry.seconds}};
        // A failed model carries its message in place of the output's size and time. Read back,
        // the absent fields become 0 or an empty text.
        if (entry.outcome == Outcome::Failed) {
            model.insert("error", entry.error);
        } else {
            model.insert("output_bytes", double(entry.outputBytes));
            model.insert("output_modified_ms", double(entry.outputModified));
        }
        list.append(model);
    }
    const QJsonObject report{{"share", of.index()},       {"shares", of.count()},
                             {"scene", scenePath},        {"scene_sha256", QString::fromLatin1(digest)},
                             {"version", commandVersion}, {"threads", threadCount},
                             {"seconds", runSeconds},     {"points", double(points())},
                             {"failures", failures()},    {"models", list}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

std::optional<ShareReport> ShareReport::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // After a parse error the document is empty and these reads give 0, so the error is tested
    // first to report its position and not a missing field.
    const QJsonObject o = document.object();
    const int index = o.value("share").toInt(), shares = o.value("shares").toInt();
    QString problem;
    // An index of at least 1 and at most shares also rules out a count below 1, which keeps the
    // rule Share's constructor expects.
    if (parse.error != QJsonParseError::NoError)
        problem = QStringLiteral("byte offset %1: %2").arg(parse.offset).arg(parse.errorString());
    else if (index < 1 || index > shares || !o.value("models").isArray() ||
             !o.value("scene_sha256").isString())
        problem = QStringLiteral("it is not a share report");
    std::optional<ShareReport> report;
    if (problem.isEmpty()) {
        report.emplace(Share(index, shares), o.value("scene").toString(),
                       o.value("scene_sha256").toString().toLatin1(), o.value("version").toString(),
                       o.value("threads").toInt(1));
        report->setSeconds(o.value("seconds").toDouble());
        for (const QJsonValue& value : o.value("models").toArray()) {
            const QJsonObject m = value.toObject();
            const std::optional<Outcome> outcome = outcomeNamed(m.value("status").toString());
            if (!outcome || !m.value("input").isString() || !m.value("output").isString()) {
                // One bad record drops the whole report, so no caller gets part of one. The
                // message is made before reset() destroys the entries it counts: with two already
                // added, it names model 3.
                problem = QStringLiteral("model %1 of the report is not a model's record")
                              .arg(report->entries().size() + 1);
                report.reset();
                break;
            }
            report->add({m.value("input").toString(), m.value("output").toString(),
                         count(m.value("input_bytes")), qint64(count(m.value("input_modified_ms"))),
                         count(m.value("output_bytes")), qint64(count(m.value("output_modified_ms"))),
                         *outcome, count(m.value("points")), m.value("seconds").toDouble(),
                         m.value("error").toString()});
        }
    }
    if (!report && error)
        *error = problem;
    return report;
}

bool ShareReport::write(const QString& folder, QString* error) const
{
    const QString path = QDir(folder).filePath(fileName(of));
    const QByteArray json = toJson();
    QSaveFile file(path);
    QString reason;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader finds the
    // previous report or the new one, not half of one. When writeAll() returns false, commit() is
    // skipped and the file already there stays as it was.
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (DeviceTools::writeAll(&file, json.constData(), json.size(), &reason) && !file.commit())
        reason = file.errorString();
    if (!reason.isEmpty() && error)
        *error = QStringLiteral("cannot write the report %1: %2").arg(path, reason);
    // Success is judged by the empty reason alone, so each failing step above has to leave a text
    // in it.
    return reason.isEmpty();
}

std::vector<ShareReport::Found> ShareReport::readAll(const QString& folder, QStringList* problems)
{
    std::vector<Found> found;
    // Names that start with a dot are hidden on Unix and would be left out without QDir::Hidden.
    // The order is that of the text, so share 10 comes before share 2.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral(".vomex-share-*.json")},
                                                           QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        QString error;
        std::optional<ShareReport> report;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else
            report = fromJson(file.readAll(), &error);
        // A file that cannot be opened or understood does not end the search: its path and reason
        // go to problems, if given, and the remaining reports are still read.
        if (report)
            found.push_back({info.filePath(), info.lastModified().toMSecsSinceEpoch(), *report});
        else if (problems)
            problems->append(info.filePath() + QStringLiteral(": ") + error);
    }
    return found;
}
