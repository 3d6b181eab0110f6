#pragma once

#include "Share.h"

#include <QProcessEnvironment>
#include <QString>

#include <cstddef>
#include <optional>

// What the scheduler of an array job tells one of its tasks through the environment, read the way Slurm sets
// it: which share of the work the task does, and how many CPUs it was given. The batch command falls back on
// these when its command line does not say, so that a plain sbatch script gets what a user expects.
class ArrayTask final
{
public:
    // The share of task SLURM_ARRAY_TASK_ID in an array of the ids SLURM_ARRAY_TASK_MIN to
    // SLURM_ARRAY_TASK_MAX in steps of SLURM_ARRAY_TASK_STEP (1 when unset), SLURM_ARRAY_TASK_COUNT of them:
    // the task of the smallest id does share 1, the next share 2, whether the ids start at 0 or 1. Nullopt
    // with *error empty outside an array task; nullopt with the message in *error when the variables are
    // incomplete or the ids do not form one range (an array of chosen ids, such as --array=3,5, resubmitted
    // to run some shares again), which only --share can place.
    static std::optional<Share> share(const QProcessEnvironment& environment, QString* error);
    // The CPUs SLURM_CPUS_PER_TASK gives the task; 0 when it is unset or not a positive number.
    static std::size_t cpus(const QProcessEnvironment& environment);
};
