/*
 * Reads PLY files into a model, takes the object with its surfels out of it, changes or keeps the
 * surfels, and writes them back through the model. The model stays needed after the object has
 * left it, since it holds what the surfels do not, such as other elements and the spelling of
 * ascii values. The tests compare the written bytes with a file built from the same description.
 * Later tests cover large files, progress and refusals; the refused binary files also go through
 * the streaming colourer, which has to give the same message as the reader.
 */
#include "PlyModel.h"

#include "Object.h"
#include "PlyStreamColorizer.h"
#include "PlyTestFiles.h"
#include "ProgressChecks.h"
#include "SurfelCollection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

const PlyFormat allFormats[] = {PlyFormat::Ascii, PlyFormat::BinaryLittleEndian, PlyFormat::BinaryBigEndian};

// The names become parts of test names, where gtest takes letters, digits and underscores, so each
// is a single plain word.
std::string formatName(PlyFormat format)
{
    return format == PlyFormat::Ascii ? "Ascii" : format == PlyFormat::BinaryLittleEndian ? "Little" : "Big";
}

// Gives the surfels of object the new colours and, where the file had none, estimated normals and radii.
void colorAndEstimate(const TestVariant& v, const PlyModel& model, Object* object)
{
    SurfelCollection* surfels = object->getSurfelCollection();
    for (int i = 0; i < int(surfels->getNofSurfels()); ++i) {
        SurfelInterface* s = surfels->getSurfel(unsigned(i));
        s->setDiffuseColor(newColor(v, i));
        // Normals and radii the file brought along stay untouched, so the round trip can tell
        // whether they were kept. Overwriting them here would hide a loss on the way through the
        // file.
        if (!model.hasNormals())
            s->setNormal(estimatedNormal(i));
        if (!model.hasRadii())
            s->setRadius(estimatedRadius(i));
    }
}

bool isAppendedOrColor(const std::string& element, const std::string& property)
{
    // The appended names count even where the file already had nx or radius. Their values are then
    // still compared, but not held to the same token; normals under other names are.
    static const std::string names[] = {"nx",    "ny",   "nz",          "radius",        "red",
                                        "green", "blue", "diffuse_red", "diffuse_green", "diffuse_blue"};
    return element == "vertex" && std::find(std::begin(names), std::end(names), property) != std::end(names);
}

// Gives the tests below a short way from bytes to a model and from a model back to bytes. Both
// ways go through real files, in.ply and out.ply, which a later call in the same test overwrites.
class PlyModelTest : public PlyFileTest
{
protected:
    // A caller that passes no error expects the file to be good, so a refusal fails the test here
    // with the reader's message. A caller that passes one expects to judge the result itself, and
    // gets a null model without a failure. The bytes stay behind as in.ply, which some tests use
    // again.
    std::unique_ptr<PlyModel> read(const QByteArray& bytes, QString* error = nullptr)
    {
        QString message;
        std::unique_ptr<PlyModel> model = PlyModel::read(writeFile("in.ply", bytes), &message);
        if (error)
            *error = message;
        else
            EXPECT_NE(model, nullptr) << message.toStdString();
        return model;
    }
    // Estimates are written unless the caller says otherwise. A failed write is recorded but does
    // not stop the test, so the comparison of the bytes that follows may then fail as well.
    QByteArray written(const PlyModel& model, const Object& object, PlyFormat format,
                       PlyModel::Estimates estimates = PlyModel::Estimates::Write)
    {
        QString error;
        EXPECT_TRUE(model.write(path("out.ply"), object, format, &error, estimates)) << error.toStdString();
        return readFile(path("out.ply"));
    }
};

// Every kind of vertex element, read from each format and written to each after colouring.
class PlyModelRoundTrip : public PlyModelTest,
                          public ::testing::WithParamInterface<std::tuple<TestVariant, PlyFormat, PlyFormat>>
{
};

// The run has four stages: read the sample, check the surfels against it, change them and compare
// the file written, then read that file and compare the surfels once more. The last stage catches
// values that look right in the file but come back changed.
TEST_P(PlyModelRoundTrip, KeepsEverythingButTheNewColoursAndAppendsWhatWasMissing)
{
    // Variables, not a structured binding: the lambda below captures them, which clang 14 refuses for a
    // binding.
    const TestVariant& v = std::get<0>(GetParam());
    const PlyFormat from = std::get<1>(GetParam());
    const PlyFormat to = std::get<2>(GetParam());
    const TestFile sample = testSample(v);
    std::unique_ptr<PlyModel> model = read(plyBytes(sample, from));
    ASSERT_NE(model, nullptr);
    // In a variant a null type means that the file lacks the property, so the type pointers tell
    // what the model must report.
    EXPECT_EQ(model->format(), from);
    EXPECT_EQ(model->hasNormals(), v.normalType != nullptr);
    EXPECT_EQ(model->hasColors(), v.colorType != nullptr);
    EXPECT_EQ(model->hasRadii(), v.radiusType != nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->getSurfelCollection()->getNofSurfels(), unsigned(testVertexCount));
    EXPECT_EQ(object->getSurfelCollection()->hasColorsFromFile(), v.colorType != nullptr);

    // The surfels hold the file's values, the defaults where it has none.
    const TestElement& vertex = sample.elements[v.elementBefore ? 1 : 0];
    // Rows hold doubles while surfels hold floats, so the expected value is narrowed first.
    // Without that, a value like 0.1 would differ from the surfel's although it was read
    // correctly.
    const auto value = [&](int i, const std::string& name) {
        return float(vertex.rows[i][vertex.find(name)]);
    };
    const std::vector<std::string> normal = testNormalNames(v);
    for (int i = 0; i < testVertexCount; ++i) {
        // What the file lacks has a fixed default: a normal along z, a radius of 1 and opaque
        // white. These defaults are what a later write would see if nothing replaced them.
        const SurfelInterface* s = object->getSurfelCollection()->getSurfel(unsigned(i));
        EXPECT_EQ(s->getPosition(), Vector3D(value(i, "x"), value(i, "y"), value(i, "z"))) << i;
        EXPECT_EQ(s->getNormal(),
                  v.normalType ? Vector3D(value(i, normal[0]), value(i, normal[1]), value(i, normal[2]))
                               : Vector3D(0, 0, 1))
            << i;
        EXPECT_EQ(s->getRadius(), v.radiusType ? value(i, "radius") : 1.0f) << i;
        const unsigned color = v.colorType ? argb(testColorChannel(v, i, 0), testColorChannel(v, i, 1),
                                                  testColorChannel(v, i, 2))
                                           : 0xFFFFFFFFu;
        EXPECT_EQ(s->getDiffuseColor(), color) << i;
    }

    // Must come after the checks above, which need the surfels as they were read. The object has
    // left the model, yet the model writes from it, so the changes show up in the file.
    colorAndEstimate(v, *model, object.get());
    const QByteArray out = written(*model, *object, to);
    const TestFile expected = expectedAfterColoring(v, true);
    if (to == PlyFormat::Ascii) {
        // From ascii every value that did not change keeps its token; from binary each is printed anew.
        expectAsciiEquivalent(out, expected, [&](const std::string& element, const std::string& property) {
            return from == PlyFormat::Ascii && !isAppendedOrColor(element, property);
        });
    } else {
        EXPECT_EQ(out, plyBytes(expected, to));
    }

    // And what was written reads back as it was set.
    std::unique_ptr<PlyModel> again = PlyModel::read(path("out.ply"), nullptr);
    // The file now has the three groups whatever the variant lacked, because the missing ones were
    // appended with the estimates.
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hasColors() && again->hasNormals() && again->hasRadii());
    std::unique_ptr<Object> reread = again->takeObject();
    for (int i = 0; i < testVertexCount; ++i) {
        const SurfelInterface* a = object->getSurfelCollection()->getSurfel(unsigned(i));
        const SurfelInterface* b = reread->getSurfelCollection()->getSurfel(unsigned(i));
        // The colour is compared with the one that was set, the rest with the surfels that were
        // written. Exact equality of floats means that the ascii form must print enough digits to
        // give back the same float.
        EXPECT_EQ(b->getDiffuseColor(), newColor(v, i)) << i;
        EXPECT_EQ(b->getPosition(), a->getPosition()) << i;
        EXPECT_EQ(b->getNormal(), a->getNormal()) << i;
        EXPECT_EQ(b->getRadius(), a->getRadius()) << i;
    }
}

// Each variant runs nine times, three formats in by three formats out. The name joins the variant
// and the two formats, as in a part AsciiToBig, so that a failure tells its case and a filter can
// pick it.
INSTANTIATE_TEST_SUITE_P(VariantsAndFormats, PlyModelRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(testVariants),
                                            ::testing::ValuesIn(allFormats), ::testing::ValuesIn(allFormats)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    formatName(std::get<1>(test.param)) + "To" +
                                    formatName(std::get<2>(test.param));
                         });

// Without estimates a file gains its colours only; a file with colours then comes back byte for byte when
// nothing changed, a float colour that is no multiple of 1/255 included.
class PlyModelUnchanged : public PlyModelTest,
                          public ::testing::WithParamInterface<std::tuple<TestVariant, PlyFormat>>
{
};

TEST_P(PlyModelUnchanged, WritesTheFileBackAsItWas)
{
    // A structured binding will do here, because no lambda below captures v or format.
    const auto& [v, format] = GetParam();
    const QByteArray bytes = plyBytes(testSample(v), format);
    std::unique_ptr<PlyModel> model = read(bytes);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    // The object goes back as it came, and Omit keeps the default normals and radii out of the
    // file. With Write a file without normals would gain three properties and could not match its
    // input.
    const QByteArray out = written(*model, *object, format, PlyModel::Estimates::Omit);
    // Here no property is missing that Omit would let through, so the test can ask for the very
    // same bytes. Comparing bytes also covers colours that 8 bits cannot hold exactly: they must
    // be taken from the file and not be worked out from the surfel.
    if (v.colorType) {
        EXPECT_EQ(out, bytes);
        return;
    }
    // A file without colours gains three uchar channels at the end of the vertex element. Nobody
    // coloured the surfels, so they are still white and each row grows by 255 255 255.
    TestFile expected = testSample(v);
    TestElement& vertex = expected.element("vertex");
    for (const char* channel : {"red", "green", "blue"})
        vertex.properties.push_back({"uchar", channel});
    for (std::vector<double>& row : vertex.rows)
        row.insert(row.end(), {255, 255, 255});
    // The lambda answers true for any property: ascii goes to ascii and no value changed, so
    // tokens have to stay as they are.
    if (format == PlyFormat::Ascii)
        expectAsciiEquivalent(out, expected, [](const std::string&, const std::string&) { return true; });
    else
        EXPECT_EQ(out, plyBytes(expected, format));
}

INSTANTIATE_TEST_SUITE_P(VariantsAndFormats, PlyModelUnchanged,
                         ::testing::Combine(::testing::ValuesIn(testVariants),
                                            ::testing::ValuesIn(allFormats)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    formatName(std::get<1>(test.param));
                         });

// An ascii file keeps its blanks and line ends where nothing changed; a changed colour rewrites its row only.
TEST_F(PlyModelTest, AsciiRowsKeepTheirSpacingUnlessTheirColourChanges)
{
    // The rows mix what a parser would lose if it printed numbers anew: double blanks, a tab, a
    // blank before the line end, a plus sign, an exponent, trailing zeros, nan and -inf. The blank
    // line behind the face row has to survive too.
    const QByteArray text =
        "ply\r\nformat ascii 1.0\r\ncomment CR LF\r\nelement vertex 3\r\n"
        "property float x\r\nproperty float y\r\nproperty float z\r\n"
        "property uchar red\r\nproperty uchar green\r\nproperty uchar blue\r\n"
        "property float quality\r\nelement face 1\r\nproperty list uchar int vertex_indices\r\n"
        "end_header\r\n"
        "1.50  2   3\t10 20 30 0.25 \r\n"
        "+4 5e0 6.000 40 50 60 nan\r\n"
        "7 8 9 70 80 90 -inf\r\n"
        "3  0 1 2\r\n"
        "\r\n";
    std::unique_ptr<PlyModel> model = read(text);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    EXPECT_EQ(written(*model, *object, PlyFormat::Ascii, PlyModel::Estimates::Omit), text);

    // Green goes from 50 to 51, red and blue stay. The rest of the row keeps its tokens, so +4
    // does not become 4 nor 6.000 become 6. This row has single blanks from the start, so the test
    // does not depend on how a rewritten row is spaced.
    object->getSurfelCollection()->getSurfel(1)->setDiffuseColor(argb(40, 51, 60));
    QByteArray expected = text;
    expected.replace("+4 5e0 6.000 40 50 60 nan\r\n", "+4 5e0 6.000 40 51 60 nan\r\n");
    EXPECT_EQ(written(*model, *object, PlyFormat::Ascii, PlyModel::Estimates::Omit), expected);
}

TEST_F(PlyModelTest, KeepsNonFinitePositions)
{
    // Points that are not finite are still rows of the file. Dropping them would shift the surfels
    // behind them against their vertices, and the model could no longer match the two by index.
    TestFile file;
    file.elements.push_back({"vertex",
                             {{"float", "x"}, {"float", "y"}, {"float", "z"}},
                             {{std::nan(""), 1, 2}, {std::numeric_limits<double>::infinity(), -1e30, 0}}});
    for (PlyFormat format : allFormats) {
        SCOPED_TRACE(formatName(format));
        std::unique_ptr<PlyModel> model = read(plyBytes(file, format));
        ASSERT_NE(model, nullptr);
        std::unique_ptr<Object> object = model->takeObject();
        const SurfelCollection* surfels = object->getSurfelCollection();
        // NaN is unequal to itself, so it needs isnan, while infinity can be compared directly.
        EXPECT_TRUE(std::isnan(surfels->getSurfel(0)->getPosition().x()));
        EXPECT_EQ(surfels->getSurfel(1)->getPosition().x(), std::numeric_limits<float>::infinity());
        EXPECT_EQ(surfels->getSurfel(1)->getPosition().y(), -1e30f);
    }
}

TEST_F(PlyModelTest, ReadsEveryRowOfALargeFileWhateverStandsBeforeItsVertices)
{
    // Rows enough for several pieces of surfel storage, several reports and several blocks of a save; the
    // vertices behind nothing, an element of fixed rows, or one with lists, so that where they start is known
    // only from its bytes.
    struct Case
    {
        const char* what;
        const char* positionType;
        const char* colorType;
        std::vector<TestElement> before;
        PlyFormat format;
    };
    // Rows are flat: a list stands as its count followed by its items, so {3, 0, 1, 2} is one list
    // of three and {0} an empty one. With a count of one byte and items of four, the rows take 13,
    // 1 and 17 bytes, and the element's size follows from no single row size.
    const TestElement faces{
        "face", {{"int", "vertex_indices", "uchar"}}, {{3, 0, 1, 2}, {0}, {4, 1, 2, 3, 4}}};
    // One row of two floats, 8 bytes in binary, so the start of the vertices can be worked out
    // from the header alone.
    const TestElement camera{"camera", {{"float", "view_x"}, {"float", "view_y"}}, {{1.5, -2.25}}};
    const PlyFormat little = PlyFormat::BinaryLittleEndian, big = PlyFormat::BinaryBigEndian;
    const Case cases[] = {
        {"float, uchar colours", "float", "uchar", {}, little},
        {"float, uchar colours", "float", "uchar", {}, big},
        {"behind fixed rows", "float", "uchar", {camera}, little},
        {"behind lists", "float", "uchar", {faces}, big},
        {"double, ushort colours, behind lists", "double", "ushort", {camera, faces}, little},
    };
    constexpr int rows = 70001;
    for (const Case& c : cases) {
        TestFile file;
        file.elements = c.before;
        TestElement vertex{"vertex", {}, {}};
        for (const char* name : {"x", "y", "z"})
            vertex.properties.push_back({c.positionType, name});
        for (const char* name : {"nx", "ny", "nz"})
            vertex.properties.push_back({"float", name});
        for (const char* name : {"red", "green", "blue"})
            vertex.properties.push_back({c.colorType, name});
        vertex.properties.push_back({"float", "radius"});
        // A ushort channel holds an 8-bit value times 257, which maps 255 to 65535 and so covers
        // the full range. Reading it back gives the 8-bit value without rounding.
        const double scale = std::string(c.colorType) == "ushort" ? 257 : 1;
        // Values depend on the row, so a misplaced block shows. Row 1000 has the position (500,
        // -250, 3), red 1000 % 256 = 232, green 1000 >> 8 = 3 and the radius 0.001. The steps of
        // 0.5 and 0.25 are exact in float, and the normal (0, +-0.6, 0.8) has length 1. Red and
        // green together repeat after 65536 rows, but the position still tells such rows apart.
        for (int i = 0; i < rows; ++i)
            vertex.rows.push_back({i * 0.5, -i * 0.25, i % 7 - 3.0, 0, i % 2 ? 0.6 : -0.6, 0.8,
                                   i % 256 * scale, (i >> 8) % 256 * scale, 255 * scale,
                                   (i % 1000 + 1) * 0.001});
        file.elements.push_back(vertex);
        SCOPED_TRACE(std::string(c.what) + ", " + formatName(c.format));
        const QByteArray bytes = plyBytes(file, c.format);
        std::unique_ptr<PlyModel> model = read(bytes);
        ASSERT_NE(model, nullptr);
        std::unique_ptr<Object> object = model->takeObject();
        const SurfelCollection* surfels = object->getSurfelCollection();
        ASSERT_EQ(surfels->getNofSurfels(), unsigned(rows));
        // ASSERT ends the test at the first wrong row; EXPECT could report tens of thousands.
        // Columns 0 to 2 are the position, 3 to 5 the normal, 6 to 8 the colour and 9 the radius.
        for (int i = 0; i < rows; ++i) {
            const SurfelInterface* s = surfels->getSurfel(unsigned(i));
            const std::vector<double>& row = vertex.rows[std::size_t(i)];
            ASSERT_EQ(s->getPosition(), Vector3D(float(row[0]), float(row[1]), float(row[2]))) << i;
            ASSERT_EQ(s->getNormal(), Vector3D(0.0f, float(row[4]), 0.8f)) << i;
            ASSERT_EQ(s->getDiffuseColor(), argb(unsigned(i % 256), unsigned((i >> 8) % 256), 255)) << i;
            ASSERT_EQ(s->getRadius(), float(row[9])) << i;
        }
        // Estimates are on by default here, yet the bytes must not change: the file already has
        // normals and radii, so nothing is appended.
        EXPECT_EQ(written(*model, *object, c.format), bytes);
    }
}

TEST_F(PlyModelTest, NamesTheObjectAfterTheFileAndHandsItOverOnce)
{
    // Two dots in the name show that just the last suffix is cut off, leaving scan.part and not
    // scan.
    const QString file = writeFile("scan.part.ply", plyBytes(testSample(testVariants[0]), PlyFormat::Ascii));
    std::unique_ptr<PlyModel> model = PlyModel::read(file, nullptr);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getName(), "scan.part");
    // The object moves to the caller, so a second call has nothing to give and returns null. The
    // vertex count does not depend on the object and still answers.
    EXPECT_EQ(model->takeObject(), nullptr);
    EXPECT_EQ(model->vertexCount(), unsigned(testVertexCount));
}

TEST_F(PlyModelTest, ReportsRisingProgressFromZeroToAHundred)
{
    TestFile file;
    TestElement vertex{"vertex", {{"float", "x"}, {"float", "y"}, {"float", "z"}}, {}};
    // With 100000 rows the work is long enough for progress to be reported along the way. The rows
    // hold a position alone, so the write also has to append normals, colours and radii.
    for (int i = 0; i < 100000; ++i)
        vertex.rows.push_back({double(i), 0, 0});
    file.elements.push_back(vertex);
    for (PlyFormat format : allFormats) {
        SCOPED_TRACE(formatName(format));
        const QString in = writeFile("progress.ply", plyBytes(file, format));
        std::vector<int> reading, writing;
        // Read and write collect into lists of their own, since each has to make its own run of
        // rising values. The null error shows that a caller may go without the message.
        std::unique_ptr<PlyModel> model = PlyModel::read(in, nullptr, [&](int p) { reading.push_back(p); });
        ASSERT_NE(model, nullptr);
        expectRisingProgress(reading);
        std::unique_ptr<Object> object = model->takeObject();
        ASSERT_TRUE(model->write(path("out.ply"), *object, format, nullptr, PlyModel::Estimates::Write,
                                 [&](int p) { writing.push_back(p); }));
        expectRisingProgress(writing);
    }
}

TEST_F(PlyModelTest, RefusesToWriteAnObjectOfAnotherSizeAndLeavesTheFileAlone)
{
    const QByteArray bytes = plyBytes(testSample(testVariants[1]), PlyFormat::BinaryLittleEndian);
    std::unique_ptr<PlyModel> model = read(bytes);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    // One surfel more than the file has vertices, 8 against 7. The model pairs surfels and rows by
    // index, so the eighth would have no row to go to.
    object->getSurfelCollection()->addSurfel(false);
    QString error;
    // The target is the very file the model was read from. The refusal must come before anything
    // is written there, which the comparison of the bytes checks.
    EXPECT_FALSE(model->write(path("in.ply"), *object, PlyFormat::Ascii, &error));
    EXPECT_TRUE(error.contains("8 surfels, the file 7 vertices")) << error.toStdString();
    EXPECT_EQ(readFile(path("in.ply")), bytes);

    // An empty object has 0 surfels for 7 vertices, so this write has to fail as well. Its message
    // is not looked at.
    Object other("other");
    EXPECT_FALSE(model->write(path("no/such/folder/out.ply"), other, PlyFormat::Ascii, &error));
    // Now the counts agree, and the folder that does not exist is the one reason left to refuse.
    // That is why the message must be about writing the file.
    for (int i = 0; i < testVertexCount; ++i)
        other.getSurfelCollection()->addSurfel(false);
    EXPECT_FALSE(model->write(path("no/such/folder/out.ply"), other, PlyFormat::Ascii, &error));
    EXPECT_TRUE(error.startsWith("cannot write the file")) << error.toStdString();
}

// Files that are refused, each with what the message must say. Every one is refused by the reader, and the
// binary ones by the streaming colourer too, which then leaves no output behind.
struct HostileCase
{
    const char* name;
    QByteArray bytes;
    QByteArray message;
};

// Found by gtest through the namespace of HostileCase, so it must stay beside the type. Without it
// a failure would print the bytes of the struct instead of a readable name.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both samples come from the same variant, so the binary and the ascii cases speak of the same
// elements and rows.
QByteArray sampleBinary()
{
    return plyBytes(testSample(testVariants[1]), PlyFormat::BinaryLittleEndian);
}
QByteArray sampleAscii()
{
    return plyBytes(testSample(testVariants[1]), PlyFormat::Ascii);
}
qsizetype headerSize(const QByteArray& bytes)
{
    // The name and its line end are 11 characters, so the result is the offset of the first data
    // byte. It relies on the sample's header ending its lines with a bare LF.
    return bytes.indexOf("end_header\n") + 11;
}

QByteArray replaced(QByteArray bytes, const QByteArray& before, const QByteArray& after)
{
    // Replacing a text that is not there would leave the file good, and the case would then fail
    // for a reason hard to see. This check points at the text that no longer matches the sample.
    EXPECT_TRUE(bytes.contains(before)) << before.toStdString();
    return bytes.replace(before, after);
}

// The sample in ascii with its data line that starts with start replaced by line; the line's number.
int asciiLineOf(const QByteArray& start)
{
    const QList<QByteArray> lines = sampleAscii().split('\n');
    // The first match wins, so the start must be long enough to single out one line. Lines count
    // from 1 over the header and the data, as in the messages.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start))
            return i + 1;
    // FAIL would not compile in a function that returns a value, since it returns without one;
    // ADD_FAILURE records the failure and goes on.
    ADD_FAILURE() << start.toStdString();
    return 0;
}
QByteArray asciiWithLine(int number, const QByteArray& line)
{
    // The sample is built anew on each call, so changes do not add up. Its final line end
    // survives, because split leaves an empty last piece that join sets behind a line end again.
    QList<QByteArray> lines = sampleAscii().split('\n');
    lines[number - 1] = line;
    return lines.join('\n');
}
QByteArray asciiLine(int number)
{
    return sampleAscii().split('\n')[number - 1];
}

QByteArray binaryHeader(const char* body)
{
    return QByteArray("ply\nformat binary_little_endian 1.0\n") + body;
}

QByteArray at(qsizetype offset)
{
    // The colon closes the number, so that offset 12 does not pass for 123.
    return "byte offset " + QByteArray::number(offset) + ':';
}
QByteArray line(int number)
{
    return "line " + QByteArray::number(number) + ':';
}

std::vector<HostileCase> hostileCases()
{
    const QByteArray binary = sampleBinary();
    const qsizetype h = headerSize(binary);
    // Seven floats are 28 bytes, three colours 3, the radius 4 and the flags 2, which makes 37.
    constexpr qsizetype row = 37; // x y z confidence nx ny nz (4 bytes each), red green blue, radius, flags
    // The seven vertices take 7 * 37 = 259 bytes.
    const qsizetype faces = h + 7 * row;
    // A face is a count of one byte and items of four: three items make 13 bytes, four 17 and none
    // 1. The four faces take 44 bytes, and the first edge starts behind them.
    const qsizetype edges = faces + 13 + 17 + 1 + 13;
    // The fourth vertex, index 3. The blank at the end of the start keeps a longer number such as
    // 1030 from matching.
    const int v3 = asciiLineOf("0.75 -0.25 103 ");
    const int face1 = asciiLineOf("3 0 1 2");
    // The last line with data. Blank lines may follow it, so text placed behind two of them is
    // reported at edge2 + 3.
    const int edge2 = asciiLineOf("3 4 7 0");
    // A face of 200 items in a file that ends 12 bytes later.
    QByteArray longList =
        binaryHeader("element vertex 0\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 2\nproperty list uchar int vertex_indices\nend_header\n");
    const qsizetype longListStart = longList.size();
    // The first byte is face 1 with an empty list, the second the count 0xc8 = 200 of face 2. The
    // list would need 800 bytes and gets 12. The offset in the message is that of the count, start
    // + 1, and the file ends at start + 14. The length 2 is given because the text begins with a
    // zero byte, which would otherwise end it.
    longList += QByteArray("\x00\xc8", 2) + QByteArray(12, '\x01');
    // The second face's count of four bytes cut after two.
    QByteArray cutCount =
        binaryHeader("element vertex 0\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 2\nproperty list int short vertex_indices\nend_header\n");
    // Face 1 takes six bytes, the count 1 and the item 7. The last two bytes begin the count of
    // face 2, so the file ends inside a count and not inside the items.
    cutCount += QByteArray("\x01\x00\x00\x00\x07\x00\x02\x00", 8);
    QByteArray negative =
        binaryHeader("element vertex 0\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 2\nproperty list char int vertex_indices\nend_header\n");
    const qsizetype negativeStart = negative.size();
    // Face 1 has one item in five bytes, so the count of face 2 stands at offset 5. Read as a
    // signed char, 0xfe is -2.
    negative += QByteArray("\x01\x00\x00\x00\x00\xfe", 6);
    // A cut is reported at the offset where the file ends: h + 3 * 37 + 1 leaves three whole
    // vertices and one byte of the fourth. For four billion vertices the message names the row
    // after the last whole one, found by dividing the whole data by 37, with the bytes of faces
    // and edges taken as vertices. An ascii list of 200 items needs 201 values, its count
    // included. The negative ascii count needs the count type char as well, since -1 is no uchar
    // and would be refused for its type.
    return {
        {"NoData", binary.left(h), at(h) + " the file ends inside vertex 1 of 7"},
        {"CutInTheFirstVertex", binary.left(h + 20), at(h + 20) + " the file ends inside vertex 1 of 7"},
        {"CutInTheFourthVertex", binary.left(h + 3 * row + 1),
         at(h + 3 * row + 1) + " the file ends inside vertex 4"},
        {"CutBeforeTheFaces", binary.left(faces),
         at(faces) + " the file ends too soon for the 4 rows of element 'face'"},
        {"CutInTheEdges", binary.left(edges + 3),
         at(edges + 3) + " the file ends inside edge 1 of 2 (element at header line 22)"},
        {"CutInTheLastList", binary.left(edges + 14),
         at(edges + 14) + " the list weights of edge 1, 2 items from byte offset " +
             QByteArray::number(edges + 9) + ", runs past the end of the file"},
        {"ListCountRunsPastTheEnd", longList,
         at(longListStart + 14) + " the list vertex_indices of face 2, 200 items from byte offset " +
             QByteArray::number(longListStart + 1) + ", runs past the end of the file"},
        {"CutInAListCount", cutCount,
         at(cutCount.size()) + " the file ends inside face 2 of 2 (element at header line 7)"},
        {"NegativeListCount", negative,
         at(negativeStart + 5) + " the list vertex_indices of face 2 has the negative count -2"},
        {"CutInTheHeader", binary.left(h - 11), "header line 27: the file ends before end_header"},
        {"BytesAfterTheLastElement", binary + "\n", at(binary.size()) + " 1 bytes after the last element"},
        {"NoPlyMagic", replaced(binary, "ply\n", "plx\n"),
         "header line 1: the file does not start with a \"ply\" line"},
        {"BinaryGarbage", QByteArray(200, '\x9c'), "header line 1: the file does not start"},
        // A first line with no line end in the first block is judged by its start alone.
        {"SpaceBeforeTheMagic", " ply" + QByteArray(70000, ' ') + "\n" + binary.mid(4),
         "header line 1: the file does not start with a \"ply\" line"},
        {"MagicFollowedBy64KSpaces", "ply" + QByteArray(65536, ' ') + "\n" + binary.mid(4),
         "header line 1: the file does not start with a \"ply\" line"},
        {"UnknownFormat", replaced(binary, "binary_little_endian", "binary_middle_endian"),
         "header line 2: unknown format 'binary_middle_endian'"},
        {"UnknownVersion", replaced(binary, "binary_little_endian 1.0", "binary_little_endian 2.0"),
         "header line 2: unknown format version '2.0'"},
        {"UnknownType", replaced(binary, "property float confidence", "property flot confidence"),
         "header line 10: unknown type 'flot'"},
        {"UnknownListCountType", replaced(binary, "list uchar int", "list byte int"),
         "header line 21: unknown type 'byte'"},
        {"FloatListCount", replaced(binary, "list uchar int", "list float int"),
         "header line 21: the count of a list has the float type 'float'"},
        {"MissingY", replaced(binary, "property float y\n", "property float why\n"),
         "header line 6: the vertex element has no property 'y'"},
        {"PartialNormals", replaced(binary, "property float nz\n", "property float n_z\n"),
         "header line 6: the vertex element has nx ny but not nz"},
        {"OnlyNormalX",
         replaced(binary, "property float nx\nproperty float ny\nproperty float nz\n",
                  "property float normal_x\n"),
         "header line 6: the vertex element has normal_x but not normal_y normal_z"},
        {"NormalsOfTwoNamings", replaced(binary, "property float nx\n", "property float normal_x\n"),
         "header line 6: the vertex element has ny nz but not nx"},
        {"PartialColours", replaced(binary, "property uchar green\n", "property uchar grn\n"),
         "header line 6: the vertex element has red blue but not green"},
        {"ShortColours", replaced(binary, "property uchar red\n", "property short red\n"),
         "header line 14: the colour 'red' is of type short"},
        {"CharColours", replaced(binary, "property uchar blue\n", "property char blue\n"),
         "header line 16: the colour 'blue' is of type char"},
        {"ListInTheVertices", replaced(binary, "property short flags\n", "property list uchar int flags\n"),
         "header line 18: the list property 'flags' in the vertex element: lists are not read in vertices"},
        {"NoVertexElement", replaced(binary, "element vertex", "element vertices"),
         "the header has no vertex element"},
        {"PropertyBeforeAnyElement", binaryHeader("property float x\nend_header\n"),
         "header line 3: property before any element"},
        {"ElementBeforeFormat", "ply\nelement vertex 1\nformat ascii 1.0\nend_header\n",
         "header line 2: element before the format line"},
        {"NoFormat", "ply\nend_header\n", "header line 2: end_header before any format line"},
        {"EmptyHeaderLine", replaced(binary, "comment made", "\ncomment made"), "header line 3: empty line"},
        {"UnknownKeyword", replaced(binary, "comment made", "remark made"),
         "header line 3: unknown keyword 'remark'"},
        {"SecondProperty", replaced(binary, "property float confidence", "property float x"),
         "header line 10: a second property 'x' in element 'vertex'"},
        {"SecondVertexElement", replaced(binary, "element edge", "element vertex"),
         "header line 22: a second element 'vertex'"},
        {"RowsOfNothing",
         binaryHeader(
             "element vertex 0\nproperty float x\nproperty float y\nproperty float z\nelement nothing 5\n"
             "end_header\n"),
         "header line 7: element 'nothing' has rows but no properties"},
        {"CountOfFourBillion", replaced(binary, "element vertex 7", "element vertex 4000000000"),
         // The count's nine more digits lengthen the header; the data is the same.
         at(binary.size() + 9) + " the file ends inside vertex " +
             QByteArray::number((binary.size() - h) / row + 1) +
             " of 4,000,000,000 (element at header line 6: rows of 37 bytes from byte offset " +
             QByteArray::number(h + 9) + ")"},
        {"CountOfTenToTheFifteen", replaced(binary, "element face 4", "element face 1000000000000000"),
         "the file ends too soon for the 1,000,000,000,000,000 rows of element 'face' (header line 20)"},
        {"CountThatOverflowsItsType",
         replaced(binary, "element vertex 7", "element vertex 99999999999999999999"),
         "header line 6: element count '99999999999999999999' overflows"},
        {"SizeThatOverflows", replaced(binary, "element vertex 7", "element vertex 18000000000000000000"),
         "header line 6: 18,000,000,000,000,000,000 rows of element 'vertex' are more than a file can hold"},
        {"NegativeElementCount", replaced(binary, "element vertex 7", "element vertex -7"),
         "header line 6: element count '-7' is not a number of rows"},
        {"AsciiCountOfTenToTheFifteen",
         replaced(sampleAscii(), "element vertex 7", "element vertex 1000000000000000"),
         "the file ends too soon for the 1,000,000,000,000,000 rows of element 'vertex' (header line 6)"},
        {"AsciiShortRow", asciiWithLine(v3, asciiLine(v3).left(asciiLine(v3).lastIndexOf(' '))),
         line(v3) + " vertex 4 has 11 values, 12 expected"},
        {"AsciiLongRow", asciiWithLine(v3, asciiLine(v3) + " 17"),
         line(v3) + " vertex 4 has 13 values, 12 expected"},
        {"AsciiEmptyRow", asciiWithLine(v3, ""), line(v3) + " vertex 4 has 0 values, 12 expected"},
        {"AsciiGarbageNumber", asciiWithLine(v3, "0.75 -0.25 1O3" + asciiLine(v3).mid(14)),
         line(v3) + " '1O3' is not of type float (property z of vertex 4)"},
        {"AsciiColourOutOfRange", asciiWithLine(v3, asciiLine(v3).replace(" 125 ", " 256 ")),
         line(v3) + " '256' is not of type uchar (property red of vertex 4)"},
        {"AsciiFractionInAShort", asciiWithLine(v3, asciiLine(v3).replace(" -895", " -895.5")),
         line(v3) + " '-895.5' is not of type short (property flags of vertex 4)"},
        {"AsciiListCountPastTheRow", asciiWithLine(face1, "200 0 1 2"),
         line(face1) + " face 1 has 4 values, at least 201 expected"},
        {"AsciiNegativeListCount", replaced(asciiWithLine(face1, "-1"), "list uchar int", "list char int"),
         line(face1) + " the list vertex_indices of face 1 has the negative count -1"},
        {"AsciiEndsEarly", sampleAscii().left(sampleAscii().indexOf(asciiLine(edge2))),
         line(edge2) + " the file ends before edge 2 of 2"},
        {"AsciiTextAfterTheLastElement", sampleAscii() + "\n\n1 2 3\n",
         line(edge2 + 3) + " text after the last element"},
    };
}

class PlyModelHostile : public PlyModelTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(PlyModelHostile, IsRefusedWithItsMessage)
{
    const HostileCase& c = GetParam();
    QString error;
    // This call also leaves the bytes in in.ply, which the streaming colourer opens below, so it
    // has to come first.
    EXPECT_EQ(read(c.bytes, &error), nullptr);
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.message))) << error.toStdString();

    // The streaming part is for binary files. The test looks for the words in the bytes, so a file
    // with a broken first line or an unknown binary format still goes on, while pure garbage stops
    // here.
    if (!c.bytes.contains("format binary"))
        return;
    QString streamError;
    std::unique_ptr<PlyStreamColorizer> stream = PlyStreamColorizer::open(path("in.ply"), &streamError);
    // A fault in the header can stop open, one in the data may not show before colorize. In both
    // cases the message ends up in streamError. The callback accepts each chunk, so a refusal
    // comes from the file and not from the callback.
    if (stream) {
        EXPECT_FALSE(stream->colorize(
            path("streamed.ply"), [](const PlyChunk&) { return true; }, &streamError));
    }
    // Reader and colourer must word a refusal alike, offsets and line numbers included, so a
    // change to one message has to be made for both.
    EXPECT_EQ(streamError, error);
    EXPECT_FALSE(QFileInfo::exists(path("streamed.ply")));
}

// Case names go into the test names as they stand, so a new case needs a name that is unique and
// has no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Files, PlyModelHostile, ::testing::ValuesIn(hostileCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
