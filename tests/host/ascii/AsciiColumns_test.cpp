#include "AsciiColumns.h"

#include "AsciiColumnFacts.h"
#include "AsciiRow.h"
#include "AsciiTestFiles.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Role = AsciiColumns::Role;
using Scale = AsciiColumns::Scale;

// The facts of rows of numbers parted by blanks, one row a string, lines numbered from 1.
AsciiColumnFacts factsOf(const std::vector<std::string>& rows)
{
    AsciiRow row;
    row.split(rows.front(), AsciiRow::Separator::Blanks);
    AsciiColumnFacts facts(row.size());
    int line = 0;
    for (const std::string& text : rows) {
        row.split(text, AsciiRow::Separator::Blanks);
        std::vector<double> values(row.size());
        for (std::size_t i = 0; i < row.size(); ++i)
            EXPECT_TRUE(AsciiRow::number(row[i], &values[i])) << text;
        facts.add(row.fields(), values.data(), ++line);
    }
    return facts;
}

std::vector<std::string> names(const std::string& line)
{
    AsciiRow row;
    row.split(line, AsciiRow::separatorOf(line));
    std::vector<std::string> list;
    for (std::string_view field : row.fields())
        list.push_back(AsciiColumns::nameOf(field));
    return list;
}

struct ValuesCase
{
    const char* name;
    std::vector<std::string> rows;
    const char* roles;
    Scale scale = Scale::Integer;
};

void PrintTo(const ValuesCase& c, std::ostream* os)
{
    *os << c.name;
}

class AsciiColumnsOfValues : public ::testing::TestWithParam<ValuesCase>
{
};

TEST_P(AsciiColumnsOfValues, FindsTheColourAndNormalWhereFilesPutThem)
{
    const ValuesCase& c = GetParam();
    const AsciiColumns columns = AsciiColumns::ofValues(factsOf(c.rows));
    EXPECT_EQ(rolesOf(columns), c.roles);
    if (columns.hasColors()) {
        EXPECT_EQ(columns.scale(), c.scale);
    }
    EXPECT_FALSE(columns.hasRadii());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AsciiColumnsOfValues,
    ::testing::Values(
        ValuesCase{"Xyz", {"1 2 3", "4 5 6"}, "x y z"},
        ValuesCase{"XyzIntensity", {"1 2 3 -1200", "4 5 6 300"}, "x y z s"},
        ValuesCase{"XyzRgb", {"1 2 3 0 128 255", "4 5 6 7 8 9"}, "x y z r g b"},
        ValuesCase{"XyzUnitRealRgb", {"1 2 3 0.5 1 0", "4 5 6 0 0.25 0.125"}, "x y z r g b", Scale::UnitReal},
        ValuesCase{"XyzWholeRealRgb",
                   {"1 2 3 128.000 1.000 0.000", "4 5 6 7.000 8.000 9.000"},
                   "x y z r g b",
                   Scale::Real},
        ValuesCase{"XyzNormal", {"1 2 3 0.6 0.8 0", "4 5 6 0 0 -1"}, "x y z nx ny nz"},
        // Unit vectors in integers are normals too: a colour of 0s and 1s would be all but black.
        ValuesCase{"XyzAxisNormals", {"1 2 3 0 0 1", "4 5 6 1 0 0"}, "x y z nx ny nz"},
        ValuesCase{"ColourOutOfRangeIsScalars", {"1 2 3 0 128 256", "4 5 6 7 8 9"}, "x y z s s s"},
        ValuesCase{"NegativeIsScalars", {"1 2 3 0.5 -0.5 0.25"}, "x y z s s s"},
        ValuesCase{"NanIsScalars", {"1 2 3 0.5 nan 0.25"}, "x y z s s s"},
        ValuesCase{
            "NearlyUnitNormal", {"1 2 3 0.577 0.577 0.577", "4 5 6 0.707 0.707 0.000"}, "x y z nx ny nz"},
        ValuesCase{"NotUnitIsScalars", {"1 2 3 0.5 0.5 0.5", "4 5 6 1.5 1 2"}, "x y z s s s"},
        ValuesCase{"PtsIntensityRgb", {"1 2 3 -1024 10 20 30", "4 5 6 2000 40 50 60"}, "x y z s r g b"},
        // All of columns 4 to 7 integers 0 to 255: read as a scanner writes seven columns.
        ValuesCase{"PtsSmallIntensity", {"1 2 3 12 10 20 30", "4 5 6 200 40 50 60"}, "x y z s r g b"},
        ValuesCase{"XyzRgbScalar", {"1 2 3 10 20 30 0.500000000000", "4 5 6 40 50 60 1.5"}, "x y z r g b s"},
        ValuesCase{
            "XyzRgbNormal", {"1 2 3 10 20 30 0 0 1", "4 5 6 40 50 60 0.6 0.8 0"}, "x y z r g b nx ny nz"},
        ValuesCase{
            "XyzNormalRgb", {"1 2 3 0 0 1 10 20 30", "4 5 6 0.6 0.8 0 40 50 60"}, "x y z nx ny nz r g b"},
        // A normal with non-negative coordinates is a normal, not a colour of reals.
        ValuesCase{"XyzPositiveNormalThenScalar", {"1 2 3 0.6 0.8 0 7", "4 5 6 0 0 1 9"}, "x y z nx ny nz s"},
        ValuesCase{"XyzRgbScalarNormal",
                   {"1 2 3 10 20 30 7 0 0 1", "4 5 6 40 50 60 9 0.6 0.8 0"},
                   "x y z r g b s nx ny nz"},
        ValuesCase{"XyzIntensityRgbNormal",
                   {"1 2 3 -700 10 20 30 0 0 1", "4 5 6 900 40 50 60 0.6 0.8 0"},
                   "x y z s r g b nx ny nz"},
        ValuesCase{"XyzRgbaScalarNormal",
                   {"1 2 3 0.1 0.2 0.3 1 7.5 0 0 1", "4 5 6 0 0.5 1 1 8.5 0.6 0.8 0"},
                   "x y z r g b s s nx ny nz",
                   Scale::UnitReal},
        ValuesCase{"XyzNormalScalarRgb",
                   {"1 2 3 0 0 1 7.5 10 20 30", "4 5 6 0.6 0.8 0 8.5 40 50 60"},
                   "x y z nx ny nz s r g b"},
        ValuesCase{"XyzScalarsRgb", {"1 2 3 1 2 10 20 30", "4 5 6 3 4 40 50 60"}, "x y z s s r g b"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AsciiColumnsOfNames, NamesDecideInAnyCaseAndOrder)
{
    const struct
    {
        const char* header;
        std::vector<std::string> rows;
        const char* roles;
        Scale scale;
    } cases[] = {
        {"X Y Z R G B", {"1 2 3 4 5 6"}, "x y z r g b", Scale::Integer},
        {"x,y,z,red,GREEN,Blue", {"1 2 3 4 5 6"}, "x y z r g b", Scale::Integer},
        {"\"X\",\"Y\",\"Z\",\"Intensity\"", {"1 2 3 4"}, "x y z s", Scale::Integer},
        {"Intensity Z Y X B G R", {"1 2 3 4 5 6 7"}, "s z y x b g r", Scale::Integer},
        {"X Y Z Rf Gf Bf Af", {"1 2 3 0 0.5 1 1"}, "x y z r g b s", Scale::UnitReal},
        {"X Y Z R G B", {"1 2 3 0.5 0 255", "1 2 3 1 1 1"}, "x y z r g b", Scale::Real},
        // Named, values that would not be a colour or a normal without a header are one.
        {"X Y Z R G B Nx Ny Nz Radius",
         {"1 2 3 0 0 1 3 4 5 0.5"},
         "x y z r g b nx ny nz radius",
         Scale::Integer},
        {"x y z normal_x normal_y normal_z", {"1 2 3 0 0 2"}, "x y z nx ny nz", Scale::Integer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        QString error;
        const std::optional<AsciiColumns> columns =
            AsciiColumns::ofNames(names(c.header), 1, factsOf(c.rows), &error);
        ASSERT_TRUE(columns) << error.toStdString();
        EXPECT_EQ(rolesOf(*columns), c.roles);
        if (columns->hasColors()) {
            EXPECT_EQ(columns->scale(), c.scale);
        }
    }
    EXPECT_TRUE(AsciiColumns::namesPosition(names("Z Y X")));
    EXPECT_FALSE(AsciiColumns::namesPosition(names("written by a scanner")));
    EXPECT_FALSE(AsciiColumns::namesPosition(names("X Y Height")));
}

TEST(AsciiColumnsOfNames, RefusesAHeaderThatCannotBeRightNamingLineAndColumn)
{
    const struct
    {
        const char* header;
        std::vector<std::string> rows;
        const char* message;
    } cases[] = {
        {"X Y Z X", {"1 2 3 4"}, "line 7, column 4: 'X' names x a second time (column 1 is x)"},
        {"X Y Z R Red G B",
         {"1 2 3 4 5 6 7"},
         "line 7, column 5: 'Red' names red a second time (column 4 is red)"},
        {"X Y Z R",
         {"1 2 3 4"},
         "line 7: a colour takes three columns; the header names red but not green blue"},
        {"X Y Z Nx Nz",
         {"1 2 3 4 5"},
         "line 7: a normal takes three columns; the header names nx nz but not ny"},
        {"X Y Z R G B",
         {"1 2 3 4 5 6", "1 2 3 300 5 6"},
         "line 2, column 4: the colour value '300' is not within 0 to 255"},
        {"X Y Z R G B",
         {"1 2 3 4 5 -0.5"},
         "line 1, column 6: the colour value '-0.5' is not within 0 to 255"},
        {"X Y Z R G B", {"1 2 3 4 nan 6"}, "line 1, column 5: the colour value 'nan' is not within 0 to 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        QString error;
        EXPECT_FALSE(AsciiColumns::ofNames(names(c.header), 7, factsOf(c.rows), &error));
        EXPECT_EQ(error, c.message);
    }
}

// A channel written back looks like the column's values and reads back as the channel.
TEST(AsciiColumns, WritesAChannelInTheFormOfItsColumn)
{
    const struct
    {
        const char* header;
        std::vector<std::string> rows;
        unsigned channel;
        const char* text;
    } cases[] = {
        {"X Y Z R G B", {"1 2 3 0 128 255"}, 7, "7"},
        // Reals 0 to 1 with a fixed number of decimals keep it; at least three.
        {"X Y Z R G B", {"1 2 3 0.500000 0.250000 1.000000"}, 10, "0.039216"},
        {"X Y Z R G B", {"1 2 3 0.5 0.2 0.1"}, 10, "0.039"},
        // Shortest forms of up to six significant digits keep to six.
        {"X Y Z Rf Gf Bf", {"1 2 3 0 0.0392157 1", "1 2 3 0.145098 0.5 1"}, 10, "0.0392157"},
        {"X Y Z Rf Gf Bf", {"1 2 3 0 0.0392157 1", "1 2 3 0.145098 0.5 1"}, 255, "1"},
        {"X Y Z Rf Gf Bf", {"1 2 3 0 0.5 1"}, 10, "0.0392"},
        {"X Y Z R G B", {"1 2 3 0.5e0 2.5e-1 1"}, 128, "0.502"},
        // Reals 0 to 255 keep their decimals.
        {"X Y Z R G B", {"1 2 3 128.000 1.000 2.000"}, 7, "7.000"},
        {"X Y Z R G B", {"1 2 3 128.5 1 2"}, 7, "7.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.front());
        const AsciiColumnFacts facts = factsOf(c.rows);
        const std::optional<AsciiColumns> columns = AsciiColumns::ofNames(names(c.header), 1, facts, nullptr);
        ASSERT_TRUE(columns);
        std::string out;
        columns->appendChannel(0, c.channel, out);
        EXPECT_EQ(out, c.text);
        double value = 0;
        ASSERT_TRUE(AsciiRow::number(out, &value));
        EXPECT_EQ(columns->channelOf(value), c.channel);
    }
    // Every channel of a real column comes back.
    const std::optional<AsciiColumns> coarse =
        AsciiColumns::ofNames(names("X Y Z R G B"), 1, factsOf({"1 2 3 0.5 0.2 0.1"}), nullptr);
    for (unsigned channel = 0; channel < 256; ++channel) {
        std::string out;
        coarse->appendChannel(1, channel, out);
        double value = 0;
        ASSERT_TRUE(AsciiRow::number(out, &value));
        EXPECT_EQ(coarse->channelOf(value), channel) << out;
    }
}

} // namespace
