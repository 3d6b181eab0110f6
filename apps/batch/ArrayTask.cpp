/*
 * Works out from a task's environment variables which share of the models it takes and how many
 * CPUs it has. Both methods read through number(), which makes an unset variable and an unreadable
 * one look alike, so share() tests the task id and the step with contains() first: for those two,
 * unset is allowed while unreadable is an error.
 */
#include "ArrayTask.h"

namespace {

// The variable name holds a whole number; nullopt when it is unset or holds anything else.
std::optional<long long> number(const QProcessEnvironment& environment, const QString& name)
{
    if (!environment.contains(name))
        return std::nullopt;
    bool ok = false;
    const long long value = environment.value(name).trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<Share> ArrayTask::share(const QProcessEnvironment& environment, QString* error)
{
    const QString idName = QStringLiteral("SLURM_ARRAY_TASK_ID");
    if (error)
        error->clear();
    if (!environment.contains(idName))
        return std::nullopt;
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why + QStringLiteral(": give --share I/N");
        return std::nullopt;
    };
    const std::optional<long long> id = number(environment, idName);
    const std::optional<long long> first = number(environment, QStringLiteral("SLURM_ARRAY_TASK_MIN"));
    const std::optional<long long> last = number(environment, QStringLiteral("SLURM_ARRAY_TASK_MAX"));
    const std::optional<long long> count = number(environment, QStringLiteral("SLURM_ARRAY_TASK_COUNT"));
    const std::optional<long long> step = environment.contains(QStringLiteral("SLURM_ARRAY_TASK_STEP"))
                                              ? number(environment, QStringLiteral("SLURM_ARRAY_TASK_STEP"))
                                              : std::optional(1LL);
    if (!id || !first || !last || !count || !step)
        return fail(
            QStringLiteral("SLURM_ARRAY_TASK_ID is set, but not all of SLURM_ARRAY_TASK_MIN, "
                           "SLURM_ARRAY_TASK_MAX, SLURM_ARRAY_TASK_COUNT and SLURM_ARRAY_TASK_STEP hold "
                           "numbers"));
    // The ids must run from first to last in equal steps: 1 to 7 in steps of 2 needs a count of 4,
    // as 1 + 3 * 2 = 7, while the chosen ids 3 and 5 with a step of 1 fail, as 3 + 1 * 1 = 4. A
    // step below 1 is caught before the remainder is taken, so nothing divides by zero, and the
    // limit on the count lets it fit an int.
    if (*count < 1 || *count > 1000000000 || *step < 1 || *first + (*count - 1) * *step != *last ||
        *id < *first || *id > *last || (*id - *first) % *step != 0)
        return fail(
            QStringLiteral("the array task %1 of the ids %2 to %3 in steps of %4 (%5 tasks) is not one "
                           "of a range of ids")
                .arg(*id)
                .arg(*first)
                .arg(*last)
                .arg(*step)
                .arg(*count));
    // Id 4 of the ids 0 to 6 in steps of 2 gives (4 - 0) / 2 + 1, share 3 of 4.
    return Share(int((*id - *first) / *step) + 1, int(*count));
}

std::size_t ArrayTask::cpus(const QProcessEnvironment& environment)
{
    const std::optional<long long> cpus = number(environment, QStringLiteral("SLURM_CPUS_PER_TASK"));
    return cpus && *cpus > 0 ? std::size_t(*cpus) : 0;
}
