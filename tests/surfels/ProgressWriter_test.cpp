#include "ProgressWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// What takes a percentage, and a count, back on a terminal.
std::string seven()
{
    return std::string(7, '\b');
}

std::string fourteen()
{
    return std::string(14, '\b');
}

TEST(ProgressWriter, PercentagesOverwriteEachOtherAndAreWrittenAtOnce)
{
    std::ostringstream out;
    ProgressWriter items(out);
    items.writePercent(0);
    EXPECT_EQ(out.str(), seven() + "0%   ") << "not held back";
    items.writePercent(33);
    items.writePercent(100);
    EXPECT_EQ(out.str(), seven() + "0%   " + seven() + "33%   " + seven() + "100%   ");
}

// Counting across the places where the count gains a digit, and across several blocks of output, gives the
// text of formatting each count anew.
TEST(ProgressWriter, CountsAreTheFormattedCountsWhateverTheirNumber)
{
    for (const int total : {0, 1, 9, 10, 99, 100, 1000, 20000}) {
        SCOPED_TRACE(testing::Message() << "total " << total);
        std::ostringstream out;
        std::string expected;
        {
            ProgressWriter items(out);
            items.startCount(total);
            for (int n = 1; n <= total; ++n) {
                items.writeNextCount();
                expected += fourteen() + std::to_string(n) + "/" + std::to_string(total);
            }
            items.flush();
            EXPECT_EQ(out.str(), expected);
        }
        EXPECT_EQ(out.str(), expected) << "nothing more at the end";
    }
}

TEST(ProgressWriter, CountsGoOutWhenFlushedOrDestroyedAndBeforeAPercentage)
{
    std::ostringstream out;
    {
        ProgressWriter items(out);
        items.startCount(3);
        items.writeNextCount();
        EXPECT_EQ(out.str(), "") << "collected, not written one by one";
        items.writePercent(50);
        EXPECT_EQ(out.str(), fourteen() + "1/3" + seven() + "50%   ");
        items.writeNextCount();
        // A new count starts again from 1.
        items.startCount(12);
        items.writeNextCount();
    }
    EXPECT_EQ(out.str(), fourteen() + "1/3" + seven() + "50%   " + fourteen() + "2/3" + fourteen() + "1/12");
}

} // namespace
