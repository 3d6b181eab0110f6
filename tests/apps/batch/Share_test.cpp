/*
 * Runs a table of accepted and refused texts through Share::parse and checks either the parsed
 * values or the start of the error message.
 */
#include "Share.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// "I/N" names share I of N counted from 1; anything else is refused with a message that says what it takes.
TEST(Share, ParsesOneBasedSharesAndRefusesTheRest)
{
    struct Case
    {
        const char* text;
        int index; // 0: refused
        int count;
    };
    // 8/8 is the last valid share and 9/8 the first beyond it; 9999999999 does not fit a 32-bit
    // int.
    const Case cases[] = {{"1/1", 1, 1}, {"3/8", 3, 8},  {"8/8", 8, 8},  {"1000/1000", 1000, 1000},
                          {"0/8", 0, 0}, {"9/8", 0, 0},  {"3", 0, 0},    {"3/", 0, 0},
                          {"/8", 0, 0},  {"-1/8", 0, 0}, {"3/8x", 0, 0}, {" 3/8", 0, 0},
                          {"a/b", 0, 0}, {"", 0, 0},     {"03/8", 0, 0}, {"1/9999999999", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const std::optional<Share> share = Share::parse(c.text, &error);
        if (c.index == 0) {
            EXPECT_FALSE(share);
            EXPECT_TRUE(error.startsWith("--share takes I/N")) << error.toStdString();
            continue;
        }
        // ASSERT ends the test here, since the lines below would dereference an empty optional.
        ASSERT_TRUE(share) << error.toStdString();
        EXPECT_EQ(share->index(), c.index);
        EXPECT_EQ(share->count(), c.count);
        EXPECT_EQ(share->text(), QString(c.text));
    }
}

} // namespace
