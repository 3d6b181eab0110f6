#include "AsciiModel.h"

#include "AsciiTestFiles.h"
#include "Object.h"
#include "ProgressChecks.h"
#include "QtPrinters.h"
#include "SurfelCollection.h"
#include "TemporaryFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

class AsciiModelTest : public TemporaryFolderTest
{
protected:
    std::unique_ptr<AsciiModel> read(const std::string& bytes, const char* name, QString* error = nullptr)
    {
        QString message;
        std::unique_ptr<AsciiModel> model = AsciiModel::read(
            writeFile(QString::fromLatin1(name), QByteArray::fromStdString(bytes)), &message);
        if (error)
            *error = message;
        else
            EXPECT_NE(model, nullptr) << message.toStdString();
        return model;
    }
    std::string written(const AsciiModel& model, const Object& object, const char* name = "out.txt")
    {
        QString error;
        EXPECT_TRUE(model.write(path(QString::fromLatin1(name)), object, &error)) << error.toStdString();
        return text(readFile(path(QString::fromLatin1(name))));
    }
};

// One dialect of ASCII point file: what it reads as, and what it is written as once its second point has
// the colour newColor.
struct Dialect
{
    const char* name;
    const char* file; // its name: the suffix picks no dialect, the content does
    std::string bytes;
    const char* roles;
    int header;
    Vector3D second; // the position and colour of the second point as read
    unsigned secondColor;
    std::string recoloured;
    unsigned newColor = argb(1, 2, 3);
};

void PrintTo(const Dialect& d, std::ostream* os)
{
    *os << d.name;
}

constexpr unsigned white = 0xFFFFFFFFu;

const Dialect dialects[] = {
    {"SpacesLf",
     "a.xyz",
     "1 2 3\n4 5 6\n7 8 9\n",
     "x y z",
     0,
     {4, 5, 6},
     white,
     "1 2 3 255 255 255\n4 5 6 1 2 3\n7 8 9 255 255 255\n"},
    {"TabsCrLfBlankLineNoLastLineEnd",
     "a.txt",
     "1.5\t2.5\t3.5\r\n4\t5\t6\r\n\r\n7\t8\t9",
     "x y z",
     0,
     {4, 5, 6},
     white,
     "1.5\t2.5\t3.5\t255\t255\t255\r\n4\t5\t6\t1\t2\t3\r\n\r\n7\t8\t9\t255\t255\t255"},
    {"AlignedWithTrailingBlanks",
     "a.asc",
     "  1.0   2.0   3.0  \n  4.0   5.0   6.0\n",
     "x y z",
     0,
     {4, 5, 6},
     white,
     "  1.0   2.0   3.0   255   255   255  \n  4.0   5.0   6.0   1   2   3\n"},
    {"ExponentsNoColours",
     "a.txt",
     "1.000000000000000000e+00 2.000000000000000000e+00 3.000000000000000000e+00\n"
     "-4.000000000000000000e+00 5.000000000000000000e-01 6.000000000000000000e+02\n",
     "x y z",
     0,
     {-4, 0.5f, 600},
     white,
     "1.000000000000000000e+00 2.000000000000000000e+00 3.000000000000000000e+00 255 255 255\n"
     "-4.000000000000000000e+00 5.000000000000000000e-01 6.000000000000000000e+02 1 2 3\n"},
    {"NormalsNoColours",
     "a.xyz",
     "0 0 0 0 0 1\n1 0 0 0.6 0.8 0\n",
     "x y z nx ny nz",
     0,
     {1, 0, 0},
     white,
     "0 0 0 0 0 1 255 255 255\n1 0 0 0.6 0.8 0 1 2 3\n"},
    {"CsvNamesHeader",
     "a.csv",
     "x, y, z, red, green, blue\n1, 2, 3, 10, 20, 30\n4, 5, 6, 40, 50, 60\n",
     "x y z r g b",
     1,
     {4, 5, 6},
     argb(40, 50, 60),
     "x, y, z, red, green, blue\n1, 2, 3, 10, 20, 30\n4, 5, 6, 1, 2, 3\n"},
    {"SemicolonsCommentHeaderAndCount",
     "a.txt",
     "//X;Y;Z;R;G;B\n2\n1;2;3;10;20;30\n4;5;6;40;50;60\n",
     "x y z r g b",
     1,
     {4, 5, 6},
     argb(40, 50, 60),
     "//X;Y;Z;R;G;B\n2\n1;2;3;10;20;30\n4;5;6;1;2;3\n"},
    {"CommentHeaderNoColoursGetsNames",
     "a.txt",
     "//X Y Z Scalar_field\n1 2 3 0.5\n4 5 6 1.5\n",
     "x y z s",
     1,
     {4, 5, 6},
     white,
     "//X Y Z Scalar_field R G B\n1 2 3 0.5 255 255 255\n4 5 6 1.5 1 2 3\n"},
    {"BomQuotedNamesCrLf",
     "a.csv",
     "\xEF\xBB\xBF\"X\",\"Y\",\"Z\"\r\n1,2,3\r\n4,5,6\r\n",
     "x y z",
     1,
     {4, 5, 6},
     white,
     "\xEF\xBB\xBF\"X\",\"Y\",\"Z\",\"R\",\"G\",\"B\"\r\n1,2,3,255,255,255\r\n4,5,6,1,2,3\r\n"},
    {"HeaderInAnotherOrder",
     "a.csv",
     "Intensity,Z,Y,X,B,G,R\n7,3,2,1,30,20,10\n8,6,5,4,60,50,40\n",
     "s z y x b g r",
     1,
     {4, 5, 6},
     argb(40, 50, 60),
     "Intensity,Z,Y,X,B,G,R\n7,3,2,1,30,20,10\n8,6,5,4,3,2,1\n"},
    {"PtsIntensityRgb",
     "a.pts",
     "3\n1.000 2.000 3.000 -1200 10 20 30\n4.000 5.000 6.000 300 40 50 60\n7 8 9 0 70 80 90\n",
     "x y z s r g b",
     0,
     {4, 5, 6},
     argb(40, 50, 60),
     "3\n1.000 2.000 3.000 -1200 10 20 30\n4.000 5.000 6.000 300 1 2 3\n7 8 9 0 70 80 90\n"},
    {"PtsTwoScans",
     "a.pts",
     "2\n1 2 3 10 20 30\n4 5 6 40 50 60\n1\n7 8 9 70 80 90\n",
     "x y z r g b",
     0,
     {4, 5, 6},
     argb(40, 50, 60),
     "2\n1 2 3 10 20 30\n4 5 6 1 2 3\n1\n7 8 9 70 80 90\n"},
    // Only the channels that change are written: the others keep their text.
    {"OneChannelChanges",
     "a.xyz",
     "1 2 3 10 20 30\n4 5 6 040 50 60\n",
     "x y z r g b",
     0,
     {4, 5, 6},
     argb(40, 50, 60),
     "1 2 3 10 20 30\n4 5 6 040 50 61\n",
     argb(40, 50, 61)},
    {"UnitRealColoursFixedDecimals",
     "a.xyz",
     "1 2 3 0.500000 0.250000 1.000000\n4 5 6 0.000000 0.501961 1.000000\n",
     "x y z r g b",
     0,
     {4, 5, 6},
     argb(0, 128, 255),
     "1 2 3 0.500000 0.250000 1.000000\n4 5 6 0.003922 0.007843 0.011765\n"},
    {"FloatColoursShortestForm",
     "a.csv",
     "//X,Y,Z,Rf,Gf,Bf,Af,intensity\n2.0000,0.0000,0.0000,0,0,0,1,0.0000\n"
     "1.7552,0.9589,0.1000,0.0392157,0.145098,0.356863,1,1.5000\n",
     "x y z r g b s s",
     1,
     {1.7552f, 0.9589f, 0.1f},
     argb(10, 37, 91),
     "//X,Y,Z,Rf,Gf,Bf,Af,intensity\n2.0000,0.0000,0.0000,0,0,0,1,0.0000\n"
     "1.7552,0.9589,0.1000,0.0392157,0.145098,1,1,1.5000\n",
     argb(10, 37, 255)},
    {"WholeRealColours",
     "a.txt",
     "1 2 3 128.000 64.000 32.000\n4 5 6 1.000 2.000 3.000\n",
     "x y z r g b",
     0,
     {4, 5, 6},
     argb(1, 2, 3),
     "1 2 3 128.000 64.000 32.000\n4 5 6 1.000 2.000 4.000\n",
     argb(1, 2, 4)},
    // Comments and blank lines anywhere; a comment that names x y z but not every column is no header.
    {"CommentsAndBlankLines",
     "a.xyz",
     "# x y z\n// station 1\n\n1 2 3 0 0 1\n# between\n4 5 6 0.6 0.8 0\n\n",
     "x y z nx ny nz",
     0,
     {4, 5, 6},
     white,
     "# x y z\n// station 1\n\n1 2 3 0 0 1 255 255 255\n# between\n4 5 6 0.6 0.8 0 1 2 3\n\n"},
};

class AsciiModelDialects : public AsciiModelTest, public ::testing::WithParamInterface<Dialect>
{
};

TEST_P(AsciiModelDialects, ReadsTheFileAndWritesItBackChangingOnlyTheColours)
{
    const Dialect& d = GetParam();
    std::unique_ptr<AsciiModel> model = read(d.bytes, d.file);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(rolesOf(model->columns()), d.roles);
    EXPECT_EQ(model->headerLine(), d.header);
    std::unique_ptr<Object> object = model->takeObject();
    SurfelCollection* surfels = object->getSurfelCollection();
    ASSERT_EQ(surfels->getNofSurfels(), model->pointCount());
    ASSERT_GE(model->pointCount(), 2u);
    EXPECT_EQ(surfels->getSurfel(1)->getPosition(), d.second);
    EXPECT_EQ(surfels->getSurfel(1)->getDiffuseColor(), d.secondColor);
    EXPECT_EQ(surfels->hasColorsFromFile(), model->hasColors());
    if (model->hasColors()) {
        EXPECT_EQ(written(*model, *object), d.bytes) << "unchanged, the file comes back as it was";
    }

    surfels->getSurfel(1)->setDiffuseColor(d.newColor);
    EXPECT_EQ(written(*model, *object), d.recoloured);

    // What was written reads back with the colours set, and comes back as it was written.
    QString error;
    std::unique_ptr<AsciiModel> again = AsciiModel::read(path("out.txt"), &error);
    ASSERT_NE(again, nullptr) << error.toStdString();
    EXPECT_TRUE(again->hasColors());
    EXPECT_EQ(again->hasNormals(), model->hasNormals());
    std::unique_ptr<Object> reread = again->takeObject();
    for (unsigned i = 0; i < model->pointCount(); ++i) {
        const SurfelInterface* a = surfels->getSurfel(i);
        const SurfelInterface* b = reread->getSurfelCollection()->getSurfel(i);
        EXPECT_EQ(b->getDiffuseColor(), a->getDiffuseColor()) << i;
        EXPECT_EQ(b->getPosition(), a->getPosition()) << i;
        EXPECT_EQ(b->getNormal(), a->getNormal()) << i;
    }
    EXPECT_EQ(written(*again, *reread, "again.txt"), d.recoloured);
}

INSTANTIATE_TEST_SUITE_P(Dialects, AsciiModelDialects, ::testing::ValuesIn(dialects),
                         [](const auto& test) { return std::string(test.param.name); });

// Files another point-cloud program wrote from one cloud of 24 points, with each option of its ASCII export:
// the default (blanks, 12 decimals, x y z r g b intensity nx ny nz), a header of names with commas, a header
// and a point count with semicolons and with tabs, colours as reals with an alpha column, colours as reals
// with a point count, and a cloud without colours with a header.
struct ExportCase
{
    const char* file;
    const char* roles;
    int header;
    bool colours;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.file;
}

class AsciiModelExports : public AsciiModelTest, public ::testing::WithParamInterface<ExportCase>
{
};

// The 24 points' values in the program's source cloud.
Vector3D exportedPosition(int i)
{
    return Vector3D(float(2 * std::cos(0.5 * i)), float(2 * std::sin(0.5 * i)), float(0.1 * i));
}
unsigned exportedColor(int i)
{
    return argb(unsigned(i * 10 % 256), unsigned(i * 37 % 256), unsigned(i * 91 % 256));
}
unsigned paintedColor(int i)
{
    return argb(unsigned(255 - i), unsigned(i * 7), 128);
}

TEST_P(AsciiModelExports, ReadsTheCloudAndKeepsEveryOtherColumnsText)
{
    const ExportCase& c = GetParam();
    const std::string original = text(readFile(asciiTestFile(c.file)));
    ASSERT_FALSE(original.empty()) << c.file;
    QString error;
    std::unique_ptr<AsciiModel> model = AsciiModel::read(asciiTestFile(c.file), &error);
    ASSERT_NE(model, nullptr) << error.toStdString();
    EXPECT_EQ(rolesOf(model->columns()), c.roles);
    EXPECT_EQ(model->headerLine(), c.header);
    ASSERT_EQ(model->pointCount(), 24u);
    std::unique_ptr<Object> object = model->takeObject();
    SurfelCollection* surfels = object->getSurfelCollection();
    for (int i = 0; i < 24; ++i) {
        SurfelInterface* s = surfels->getSurfel(unsigned(i));
        EXPECT_LT(s->getPosition().distance(exportedPosition(i)), 1e-4f) << i;
        EXPECT_EQ(s->getDiffuseColor(), c.colours ? exportedColor(i) : white) << i;
        if (model->hasNormals()) {
            const Vector3D p = exportedPosition(i);
            const Vector3D expected = Vector3D(p.x(), p.y(), 0) / std::hypot(p.x(), p.y());
            EXPECT_LT(s->getNormal().distance(expected), 0.01f) << i;
        }
    }
    if (c.colours) {
        EXPECT_EQ(written(*model, *object, c.file), original);
    }

    for (int i = 0; i < 24; ++i)
        surfels->getSurfel(unsigned(i))->setDiffuseColor(paintedColor(i));
    const std::string painted = written(*model, *object, c.file);
    std::unique_ptr<AsciiModel> again = AsciiModel::read(path(QString::fromLatin1(c.file)), &error);
    ASSERT_NE(again, nullptr) << error.toStdString();
    std::unique_ptr<Object> reread = again->takeObject();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(reread->getSurfelCollection()->getSurfel(unsigned(i))->getDiffuseColor(), paintedColor(i))
            << i;

    // Line by line, every column but the colour's has its text, parted as it was.
    const auto lines = [](const std::string& all) {
        std::vector<std::string> list;
        for (std::size_t start = 0; start < all.size();) {
            const std::size_t end = std::min(all.find('\n', start), all.size());
            list.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return list;
    };
    const std::vector<std::string> before = lines(original), after = lines(painted);
    ASSERT_EQ(after.size(), before.size());
    std::vector<int> colourColumns;
    for (auto role : {AsciiColumns::Role::Red, AsciiColumns::Role::Green, AsciiColumns::Role::Blue})
        colourColumns.push_back(again->columns().column(role));
    AsciiRow a, b;
    for (std::size_t l = 0; l < before.size(); ++l) {
        SCOPED_TRACE(before[l]);
        a.split(before[l], model->separator());
        b.split(after[l], model->separator());
        if (int(l) + 1 == c.header || a.size() < 3) {
            EXPECT_EQ(after[l], c.colours || int(l) + 1 != c.header ? before[l] : before[l] + " R G B");
            continue;
        }
        ASSERT_EQ(b.size(), c.colours ? a.size() : a.size() + 3);
        for (std::size_t f = 0; f < a.size(); ++f) {
            const bool colour =
                std::find(colourColumns.begin(), colourColumns.end(), int(f)) != colourColumns.end();
            if (!colour) {
                EXPECT_EQ(b[f], a[f]) << "column " << f + 1;
            }
            if (f > 0) {
                EXPECT_EQ(b.between(f), a.between(f));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AsciiModelExports,
    ::testing::Values(ExportCase{"default.asc", "x y z r g b s nx ny nz", 0, true},
                      ExportCase{"header-comma.csv", "x y z r g b s nx ny nz", 1, true},
                      ExportCase{"header-count-semicolon.txt", "x y z r g b s nx ny nz", 1, true},
                      ExportCase{"header-count-tab.xyz", "x y z r g b s nx ny nz", 1, true},
                      ExportCase{"float-colours-alpha.csv", "x y z r g b s s nx ny nz", 1, true},
                      ExportCase{"float-colours.pts", "x y z r g b s nx ny nz", 0, true},
                      ExportCase{"no-colours.txt", "x y z s", 1, false}),
    [](const auto& test) {
        std::string name = test.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

// Files that are refused, each with what the message must say.
struct HostileCase
{
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string manyPoints(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + " 0 0\n";
    return text;
}

const HostileCase hostileCases[] = {
    {"Empty", "", "line 1: the file ends without a point"},
    {"HeaderAlone", "//X Y Z\n\n", "line 3: the file ends without a point"},
    {"CountAlone", "0\n", "line 2: the file ends without a point"},
    {"RaggedRow", "1 2 3\n4 5 6\n7 8\n", "line 3: 2 columns, where the first point (line 1) has 3"},
    {"LongerRow", "1,2,3\n4,5,6,7\n", "line 2: 4 columns, where the first point (line 1) has 3"},
    {"TooFewColumns", "1 2\n3 4\n", "line 1: 2 columns; a point takes x y z at least"},
    {"OneNumberAfterPoints", "1 2 3\n4.5\n", "line 2: 1 column, where the first point (line 1) has 3"},
    {"NotANumber", "1 2 3\n4 abc 6\n", "line 2, column 2: 'abc' is not a number"},
    {"DecimalCommas", "1,5;2,5;3,5\n",
     "line 1, column 1: '1,5' is not a number: decimal commas are not read"},
    {"DecimalCommaInAPoint", "1;2;3\n1;2,5;3\n",
     "line 2, column 2: '2,5' is not a number: decimal commas are not read"},
    {"EmptyColumn", "1,,3\n", "line 1, column 2: the column is empty"},
    {"TrailingComma", "1,2,3,\n", "line 1, column 4: the column is empty"},
    {"NumberAndWords", "x y 3\n", "line 1, column 1: 'x' is not a number"},
    {"WordsWithoutXyz", "easting northing height\n1 2 3\n",
     "line 1: neither a point nor a header that names X, Y and Z"},
    {"SecondHeader", "x y z\nx y z\n1 2 3\n", "line 2: a second header line (the first is line 1)"},
    {"HeaderAfterPoints", "1 2 3\nx y z\n", "line 2, column 1: 'x' is not a number"},
    {"HeaderOfOtherWidth", "x y z i\n1 2 3\n",
     "line 1: the header names 4 columns, the points (line 2) have 3"},
    {"HeaderNamesTwice", "x y z z\n1 2 3 4\n", "line 1, column 4: 'z' names z a second time (column 3 is z)"},
    {"HeaderColourOutOfRange", "//X Y Z R G B\n1 2 3 4 5 6\n1 2 3 4 5 256\n",
     "line 3, column 6: the colour value '256' is not within 0 to 255"},
    {"NanPosition", "1 2 3\nnan 2 3\n", "line 2, column 1: the position 'nan' is not finite"},
    {"InfinitePosition", "1 2 3\n1 -inf 3\n", "line 2, column 2: the position '-inf' is not finite"},
    {"HugePosition", "1 2 3\n1 2 1e400\n", "line 2, column 3: the position '1e400' is not finite"},
    {"BeyondAFloat", "1 2 3\n1e39 2 3\n",
     "line 2, column 1: the position '1e39' is beyond the range of a float"},
    {"FewerThanCounted", "5\n1 2 3\n4 5 6\n7 8 9\n", "line 1: a count of 5 points, but 3 follow it"},
    {"MoreThanCounted", "2\n1 2 3\n4 5 6\n7 8 9\n", "line 4: a point beyond the count of 2 on line 1"},
    {"SecondScanFewer", "1\n1 2 3\n2\n4 5 6\n", "line 3: a count of 2 points, but 1 follow it"},
    {"CountOfNoNumber", "99999999999999999999999\n1 2 3\n",
     "line 1: a count of 99999999999999999999999 points, but 1 follow it"},
    {"HugeLine", "1 2 3\n" + std::string(70000, '1') + " 2 3\n",
     "line 2: the line is longer than 65536 bytes"},
    {"HugeLastLine", "1 2 3\n" + std::string(70000, ' '), "line 2: the line is longer than 65536 bytes"},
    {"Binary",
     manyPoints(3) + std::string("\x7f"
                                 "ELF\x02\x01\x01\x00\x00",
                                 9),
     "line 4: the byte 0x7f (byte 1 of the line) is no text"},
    {"NulInAComment", std::string("# a\0b\n1 2 3\n", 11),
     "line 1: the byte 0x00 (byte 4 of the line) is no text"},
    {"Utf16",
     std::string("\xff\xfe"
                 "1\0 \0"
                 "2\0",
                 8),
     "line 1: the file is UTF-16 text"},
    {"LoneCarriageReturns", "1 2 3\r4 5 6\r", "line 1: a carriage return inside the line"},
};

class AsciiModelHostile : public AsciiModelTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(AsciiModelHostile, RefusesTheFileNamingTheLine)
{
    const HostileCase& c = GetParam();
    QString error;
    EXPECT_EQ(read(c.bytes, "hostile.txt", &error), nullptr);
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.message))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, AsciiModelHostile, ::testing::ValuesIn(hostileCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AsciiModelTest, TakesTheSuffixesOfPointFilesInAnyCase)
{
    for (const char* name : {"a.xyz", "b.TXT", "c.d.asc", "e.Csv", "f.pts"})
        EXPECT_TRUE(AsciiModel::takesPath(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.ply", "xyz", "b.xyz.gz", "c.las"})
        EXPECT_FALSE(AsciiModel::takesPath(QString::fromLatin1(name))) << name;
}

TEST_F(AsciiModelTest, NamesTheObjectAfterTheFileAndHandsItOverOnce)
{
    std::unique_ptr<AsciiModel> model = read("1 2 3\n", "scan.part.xyz");
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getName(), "scan.part");
    EXPECT_EQ(model->takeObject(), nullptr);
}

TEST_F(AsciiModelTest, RefusesWhatIsNoFile)
{
    QString error;
    EXPECT_EQ(AsciiModel::read(path("missing.xyz"), &error), nullptr);
    EXPECT_TRUE(error.startsWith("cannot open the file")) << error.toStdString();
    EXPECT_EQ(AsciiModel::read(QStringLiteral("/dev/null"), &error), nullptr);
    EXPECT_EQ(error, "cannot open the file: it is not a regular file");
}

TEST_F(AsciiModelTest, ReportsRisingProgressFromZeroToAHundred)
{
    const QString in = writeFile("progress.xyz", QByteArray::fromStdString(manyPoints(100000)));
    std::vector<int> reading, writing;
    std::unique_ptr<AsciiModel> model = AsciiModel::read(in, nullptr, [&](int p) { reading.push_back(p); });
    ASSERT_NE(model, nullptr);
    expectRisingProgress(reading);
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_TRUE(model->write(path("out.xyz"), *object, nullptr, [&](int p) { writing.push_back(p); }));
    expectRisingProgress(writing);
}

TEST_F(AsciiModelTest, RefusesToWriteAnObjectOfAnotherSizeAndLeavesTheFileAlone)
{
    const std::string bytes = "1 2 3 4 5 6\n7 8 9 10 11 12\n";
    std::unique_ptr<AsciiModel> model = read(bytes, "in.xyz");
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    object->getSurfelCollection()->addSurfel(false);
    QString error;
    EXPECT_FALSE(model->write(path("in.xyz"), *object, &error));
    EXPECT_EQ(error, "the object has 3 surfels, the file 2 points");
    EXPECT_EQ(text(readFile(path("in.xyz"))), bytes);

    Object other("other");
    for (int i = 0; i < 2; ++i)
        other.getSurfelCollection()->addSurfel(false);
    EXPECT_FALSE(model->write(path("no/such/folder/out.xyz"), other, &error));
    EXPECT_TRUE(error.startsWith("cannot write the file")) << error.toStdString();
}

} // namespace
