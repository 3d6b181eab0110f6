#include "ArrayTask.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment e;
    for (const auto& [name, value] : variables)
        e.insert(name, value);
    return e;
}

// The variables of an array task; a null value leaves the variable unset.
QProcessEnvironment arrayTask(const char* id, const char* first, const char* last, const char* count,
                              const char* step)
{
    QProcessEnvironment e;
    const std::pair<const char*, const char*> variables[] = {{"SLURM_ARRAY_TASK_ID", id},
                                                             {"SLURM_ARRAY_TASK_MIN", first},
                                                             {"SLURM_ARRAY_TASK_MAX", last},
                                                             {"SLURM_ARRAY_TASK_COUNT", count},
                                                             {"SLURM_ARRAY_TASK_STEP", step}};
    for (const auto& [name, value] : variables)
        if (value)
            e.insert(name, value);
    return e;
}

// The smallest task id does share 1 whether the array counts from 0, from 1 or from elsewhere, in steps of
// one or more; an array whose ids do not form one range (chosen ids, resubmitted) cannot be placed and says
// so; outside an array there is no share and no message.
TEST(ArrayTask, TheTaskIdCountedFromTheSmallestGivesTheShare)
{
    struct Case
    {
        const char* what;
        QProcessEnvironment environment;
        int index; // 0: no share
        int count;
        const char* message; // the start of the message, empty when none
    };
    const Case cases[] = {
        {"outside an array", environment({{"SLURM_CPUS_PER_TASK", "4"}}), 0, 0, ""},
        {"ids from 0, the first", arrayTask("0", "0", "7", "8", "1"), 1, 8, ""},
        {"ids from 0, the last", arrayTask("7", "0", "7", "8", "1"), 8, 8, ""},
        {"ids from 1, no step", arrayTask("3", "1", "8", "8", nullptr), 3, 8, ""},
        {"ids from 10 in steps of 5", arrayTask("20", "10", "25", "4", "5"), 3, 4, ""},
        {"one task", arrayTask("5", "5", "5", "1", "1"), 1, 1, ""},
        {"chosen ids 3,5,9", arrayTask("5", "3", "9", "3", "1"), 0, 0,
         "the array task 5 of the ids 3 to 9 in steps of 1 (3 tasks) is not one of a range of ids: give "
         "--share I/N"},
        {"an id off the steps", arrayTask("11", "10", "25", "4", "5"), 0, 0, "the array task 11"},
        {"no count", arrayTask("1", "1", "8", nullptr, "1"), 0, 0,
         "SLURM_ARRAY_TASK_ID is set, but not all of"},
        {"a word for the id", arrayTask("one", "1", "1", "1", "1"), 0, 0,
         "SLURM_ARRAY_TASK_ID is set, but not all of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error = "left from before";
        const std::optional<Share> share = ArrayTask::share(c.environment, &error);
        if (*c.message)
            EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
        else
            EXPECT_EQ(error, QString());
        if (c.index == 0) {
            EXPECT_FALSE(share);
            continue;
        }
        ASSERT_TRUE(share);
        EXPECT_EQ(share->index(), c.index);
        EXPECT_EQ(share->count(), c.count);
    }
}

TEST(ArrayTask, CpusComeFromTheTasksAllocation)
{
    const std::pair<const char*, std::size_t> cases[] = {
        {"4", 4}, {"1", 1}, {"0", 0}, {"-2", 0}, {"many", 0}};
    for (const auto& [value, cpus] : cases)
        EXPECT_EQ(ArrayTask::cpus(environment({{"SLURM_CPUS_PER_TASK", value}})), cpus) << value;
    EXPECT_EQ(ArrayTask::cpus(QProcessEnvironment()), 0u);
}

} // namespace
