/*
 * Turns the records of earlier runs into a list of outputs that need no work, then colours the
 * rest of a share's models. The constructor fills written once from the folder's reports; run asks
 * completeOutput about each model, calls color where it returns null, and collects both kinds of
 * entry in share, which goes to disk as it grows.
 */
#include "ShareRun.h"

#include "ModelColorizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

ShareRun::ShareRun(ModelColorizer& colorizer_, const QString& outFolder_, const ShareReport& report)
    : colorizer(colorizer_), outFolder(outFolder_), share(report)
{
    // An unreadable report only costs colouring its models again.
    for (const ShareReport::Found& found : ShareReport::readAll(outFolder, nullptr)) {
        const ShareReport& earlier = found.report;
        if (earlier.sceneDigest() != share.sceneDigest() || earlier.version() != share.version())
            continue;
        // Skipped entries count as well as coloured ones: they carry the sizes and times of the
        // original write, so an output stays recognised through a chain of runs that skip it.
        for (const ShareReport::Entry& entry : earlier.entries())
            if (entry.outcome != ShareReport::Outcome::Failed)
                written.emplace(entry.output, entry);
    }
}

const ShareReport::Entry* ShareRun::completeOutput(const ModelList::Model& model) const
{
    const QFileInfo output(QDir(outFolder).filePath(model.output));
    if (!output.isFile())
        return nullptr;
    // Reports of different shares can record the same output path, so one matching record among
    // them is enough.
    const auto [first, last] = written.equal_range(model.output);
    for (auto record = first; record != last; ++record) {
        const ShareReport::Entry& e = record->second;
        if (e.input == model.path && e.inputBytes == model.bytes && e.inputModified == model.modified &&
            e.outputBytes == std::uint64_t(output.size()) &&
            e.outputModified == output.lastModified().toMSecsSinceEpoch())
            return &e;
    }
    return nullptr;
}

ShareReport::Entry ShareRun::color(const ModelList::Model& model)
{
    // The entry starts as Failed, so the early returns below need only set the message.
    ShareReport::Entry entry;
    entry.input = model.path;
    entry.output = model.output;
    entry.inputBytes = model.bytes;
    entry.inputModified = model.modified;
    QElapsedTimer timer;
    timer.start();
    const QString out = QDir(outFolder).filePath(model.output);
    if (!QDir().mkpath(QFileInfo(out).path())) {
        entry.error = QStringLiteral("cannot make the folder %1").arg(QFileInfo(out).path());
        return entry;
    }
    const ModelColorizer::Result colored = colorizer.color(model.path, out, nullptr);
    entry.seconds = double(timer.nsecsElapsed()) * 1e-9;
    if (!colored.ok) {
        entry.error = colored.error;
        return entry;
    }
    // The file is examined only after colouring, since this size and time are what completeOutput
    // compares in a later run.
    const QFileInfo output(out);
    entry.outcome = ShareReport::Outcome::Colored;
    entry.points = colored.points;
    entry.outputBytes = std::uint64_t(output.size());
    entry.outputModified = output.lastModified().toMSecsSinceEpoch();
    return entry;
}

bool ShareRun::run(const std::vector<ModelList::Model>& models, const Complain& complain)
{
    QElapsedTimer timer;
    timer.start();
    bool reported = true;
    const auto writeReport = [&] {
        share.setSeconds(double(timer.nsecsElapsed()) * 1e-9);
        QString error;
        if (!share.write(outFolder, &error)) {
            complain(error);
            reported = false;
        }
    };
    for (const ModelList::Model& model : models) {
        if (const ShareReport::Entry* earlier = completeOutput(model)) {
            // A copy, so that the record in written keeps its own outcome and seconds.
            ShareReport::Entry skipped = *earlier;
            skipped.outcome = ShareReport::Outcome::Skipped;
            skipped.seconds = 0;
            share.add(skipped);
            continue;
        }
        const ShareReport::Entry entry = color(model);
        if (entry.outcome == ShareReport::Outcome::Failed)
            complain(entry.error);
        share.add(entry);
        writeReport();
    }
    // Covers skipped models, which do not write the report themselves, and leaves a report even
    // for a share without models.
    writeReport();
    return reported && share.failures() == 0;
}
