#include "StringTools.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

struct Case
{
    const char* base;
    unsigned number;
    unsigned digits;
    const char* expected;
};

class AppendSequenceNumber : public ::testing::TestWithParam<Case>
{
};

TEST_P(AppendSequenceNumber, WritesAnIdentifier)
{
    const Case& c = GetParam();
    const QString name = StringTools::appendSequenceNumber(c.base, c.number, c.digits);
    EXPECT_EQ(name, QString(c.expected));
    EXPECT_TRUE(QRegularExpression("^[A-Za-z][A-Za-z0-9]*$").match(name).hasMatch()) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendSequenceNumber,
                         ::testing::Values(Case{"Sphere", 3, 4, "Sphere0003"},
                                           Case{"Union", 0, 4, "Union0000"},
                                           Case{"Rbf", 12345, 4, "Rbf12345"}, Case{"Block", 7, 0, "Block7"},
                                           Case{"Conv Point", 1, 2, "ConvPoint01"}, Case{"", 5, 1, "N5"},
                                           Case{"9lives", 1, 1, "N9lives1"}));

TEST(AppendSequenceNumberDistinct, DifferentCountersGiveDifferentNames)
{
    EXPECT_NE(StringTools::appendSequenceNumber("Block", 1, 4),
              StringTools::appendSequenceNumber("Block", 10, 4));
}

} // namespace
