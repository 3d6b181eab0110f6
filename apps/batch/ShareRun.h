#pragma once

#include "ModelList.h"
#include "ShareReport.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class ModelColorizer;

// One share of a survey coloured into an output folder. Each of the share's models is coloured into its
// coloured file under the folder, unless that output is complete already: a report in the folder, of any
// share, records it as written from the same input (path, size and time) with the same scene digest and
// command version, and the file is still the one recorded (size and time). The share's report is written
// again after each model, so that a run stopped half way (a task past its time limit) resumes where it
// stopped; since every file is written whole or not at all, a half-written output is never taken as complete.
// A model that fails is recorded and the others go on.
class ShareRun final
{
public:
    using Complain = std::function<void(const QString& message)>;

    // Reads the reports of outFolder now, before this share's own replaces its earlier one. The colorizer is
    // borrowed; report names the share, the scene and the version, and receives the models' records.
    ShareRun(ModelColorizer& colorizer, const QString& outFolder, const ShareReport& report);

    // Colours models, the share's, in order; failures and a report that cannot be written go to complain.
    // True when no model failed and the report was written.
    bool run(const std::vector<ModelList::Model>& models, const Complain& complain);

    const ShareReport& report() const { return share; }

private:
    // The earlier record that makes model's output complete, if any.
    const ShareReport::Entry* completeOutput(const ModelList::Model& model) const;
    ShareReport::Entry color(const ModelList::Model& model);

    ModelColorizer& colorizer;
    QString outFolder;
    ShareReport share;
    // The records of outputs written, by output path, from the reports of the same scene and version.
    std::multimap<QString, ShareReport::Entry> written;
};
