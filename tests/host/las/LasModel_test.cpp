/*
 * Tests reading a LAS file into an object of surfels and writing it back with the surfels'
 * colours. A sample description is turned into bytes, saved as in.las and read into a LasModel;
 * takeObject hands over the object, the test changes it, and the model writes it to out.las, whose
 * bytes are compared with those expected. The model must outlive takeObject, since writing needs
 * both. Broken files go through the reader and the streaming colourer, which must refuse them with
 * the same message.
 */
#include "LasModel.h"

#include "LasStreamColorizer.h"
#include "LasTestFiles.h"
#include "Object.h"
#include "SurfelCollection.h"
#include "TemporaryFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The position the tests expect of point p of file f: the scaled and offset integers as a float, less shift.
Vector3D expectedPosition(const LasTestFile& f, const LasTestPoint& p,
                          const std::array<double, 3>& shift = {})
{
    Vector3D v;
    // Worked out in double and cut to float once, at the end. The shift is taken from the offset
    // first, so large numbers cancel before precision is lost: 128000 * 0.01 + (437000 - 438000) =
    // 280.
    for (int a = 0; a < 3; ++a)
        v[a] = float(double(p.xyz[std::size_t(a)]) * f.scale[std::size_t(a)] +
                     (f.offset[std::size_t(a)] - shift[std::size_t(a)]));
    return v;
}

class LasModelTest : public TemporaryFolderTest
{
protected:
    // Saves the bytes as in.las and reads them. Without an error pointer a null model fails the
    // test; with one, null is a permitted result and the caller gets the message. Either way the
    // test goes on, so callers check for null themselves. in.las stays behind, and some tests open
    // or write to it again.
    std::unique_ptr<LasModel> read(const QByteArray& bytes, QString* error = nullptr)
    {
        QString message;
        std::unique_ptr<LasModel> model = LasModel::read(writeFile("in.las", bytes), &message);
        if (error)
            *error = message;
        else
            EXPECT_NE(model, nullptr) << message.toStdString();
        return model;
    }
    // Each call writes to out.las again and leaves it there; the round trip test reads that file
    // back afterwards.
    QByteArray written(const LasModel& model, const Object& object)
    {
        QString error;
        EXPECT_TRUE(model.write(path("out.las"), object, &error)) << error.toStdString();
        return readFile(path("out.las"));
    }
};

// Joins the file helpers with a parameter, so that the test body runs once for each variant of
// version and point format.
class LasModelRoundTrip : public LasModelTest, public ::testing::WithParamInterface<LasTestVariant>
{
};

// Each point format in each version that has it: read with the file's positions and colours, written back
// with new colours in the format that has them, every other byte as it was; what was written reads back.
TEST_P(LasModelRoundTrip, KeepsEveryByteButTheNewColours)
{
    const LasTestFile sample = lasTestSample(GetParam());
    const QByteArray bytes = lasBytes(sample);
    std::unique_ptr<LasModel> model = read(bytes);
    ASSERT_NE(model, nullptr);
    const bool colored = las_test::hasRgb(sample.format);
    EXPECT_EQ(model->hasColors(), colored);
    EXPECT_EQ(model->fileHeader().pointFormat().id, sample.format);
    // A record is the format's own fields plus the extra bytes the sample adds to each point: 34 +
    // 1 = 35 for the version 1.2 sample in format 3.
    EXPECT_EQ(model->fileHeader().recordLength(),
              std::size_t(lasTestFormatSize(sample.format) + sample.points[0].extra.size()));
    // With no shift the object has the file's own coordinates, which is why expectedPosition is
    // called without one below.
    EXPECT_EQ(model->fileHeader().shift(), (std::array<double, 3>{0, 0, 0}));
    // The object now belongs to the test, but the model is still needed: write takes the object as
    // an argument and the rest of the file comes from the model.
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_NE(object, nullptr);
    SurfelCollection* surfels = object->getSurfelCollection();
    ASSERT_EQ(surfels->getNofSurfels(), unsigned(lasTestPointCount));
    EXPECT_EQ(surfels->hasColorsFromFile(), colored);
    for (int i = 0; i < lasTestPointCount; ++i) {
        const LasTestPoint& p = sample.points[std::size_t(i)];
        const SurfelInterface* s = surfels->getSurfel(unsigned(i));
        EXPECT_EQ(s->getPosition(), expectedPosition(sample, p)) << i;
        // Packed as alpha, red, green, blue from the top byte down, with alpha full: channels
        // 0x12, 0x34 and 0x56 give 0xFF123456. Points of a format without colours come out opaque
        // white.
        const unsigned color = colored ? 0xFF000000u | lasTestChannel(p.rgb[0]) << 16 |
                                             lasTestChannel(p.rgb[1]) << 8 | lasTestChannel(p.rgb[2])
                                       : 0xFFFFFFFFu;
        EXPECT_EQ(s->getDiffuseColor(), color) << i;
        // Normals and radii are the editor's to estimate.
        EXPECT_EQ(s->getNormal(), Vector3D(0, 0, 1)) << i;
        EXPECT_EQ(s->getRadius(), 1.0f) << i;
    }

    // Written back unchanged, a file with colours is the same bytes.
    if (colored) {
        // Only files with colours can be compared like this: the others gain colour fields when
        // written, so their records grow.
        EXPECT_EQ(written(*model, *object), bytes);
    }

    for (int i = 0; i < lasTestPointCount; ++i) {
        surfels->getSurfel(unsigned(i))->setDiffuseColor(lasTestNewColor(sample, i));
        // Estimates stay in memory.
        surfels->getSurfel(unsigned(i))->setNormal({0.6f, 0, 0.8f});
        surfels->getSurfel(unsigned(i))->setRadius(2.5f);
    }
    // Built from the sample alone, so a normal or radius set above that found its way into the
    // file would show up as differing bytes.
    const LasTestFile expected = lasTestExpectedAfterColoring(sample);
    EXPECT_EQ(written(*model, *object), lasBytes(expected));

    // Reads the out.las that the last call of written left, which holds the new colours.
    std::unique_ptr<LasModel> again = LasModel::read(path("out.las"), nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hasColors());
    EXPECT_EQ(again->fileHeader().pointFormat().id, expected.format);
    std::unique_ptr<Object> reread = again->takeObject();
    for (int i = 0; i < lasTestPointCount; ++i) {
        const SurfelInterface* s = reread->getSurfelCollection()->getSurfel(unsigned(i));
        EXPECT_EQ(s->getDiffuseColor(), lasTestNewColor(sample, i)) << i;
        // The first object's positions were never changed, so they still serve as the expected
        // values.
        EXPECT_EQ(s->getPosition(), surfels->getSurfel(unsigned(i))->getPosition()) << i;
    }
}

// The name function gives each variant its own readable test name; googletest needs these to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(VersionsAndPointFormats, LasModelRoundTrip, ::testing::ValuesIn(lasTestVariants()),
                         [](const auto& test) { return test.param.name(); });

TEST_F(LasModelTest, NamesTheObjectAfterTheFileAndHandsItOverOnce)
{
    // The name has two dots to show that only the last suffix is dropped.
    const QString file = writeFile("tile.part.las", lasBytes(lasTestSample({2, 3})));
    std::unique_ptr<LasModel> model = LasModel::read(file, nullptr);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getName(), "tile.part");
    // The first call moved the object out, so a second one gets null, while the point count is
    // still known to the model.
    EXPECT_EQ(model->takeObject(), nullptr);
    EXPECT_EQ(model->pointCount(), unsigned(lasTestPointCount));
}

// Projected coordinates of millions of units would lose the file's centimetres in a float: the object's
// positions are taken relative to the middle of the header's bounds, rounded to a thousand; small ones stay.
TEST_F(LasModelTest, ShiftsCoordinatesThatAFloatCannotHoldToTheFilesResolution)
{
    LasTestFile f = lasTestSample({2, 3});
    f.offset = {437000.0, 4866000.0, 0.0};
    f.scale = {0.01, 0.01, 0.01};
    // Gives x = 437000 + 1280 = 438280 and y = 4866000 + 150 = 4866150 for the first point, with
    // each further point 0.01 on. The nearest thousands are 438000 and 4866000, the shift expected
    // below; z stays near 300 and is not shifted.
    for (int i = 0; i < lasTestPointCount; ++i)
        f.points[std::size_t(i)].xyz = {128000 + i, 15000 + i, 30000 + i};
    std::unique_ptr<LasModel> model = read(lasBytes(f));
    ASSERT_NE(model, nullptr);
    // A float steps by 1/32 at 438280 and by 1/2 at 4866150, too coarse for a scale of 0.01; at 300 it
    // steps by 1/32768.
    const std::array<double, 3> shift{438000.0, 4866000.0, 0};
    EXPECT_EQ(model->fileHeader().shift(), shift);
    std::unique_ptr<Object> object = model->takeObject();
    for (int i = 0; i < lasTestPointCount; ++i) {
        const Vector3D p = object->getSurfelCollection()->getSurfel(unsigned(i))->getPosition();
        EXPECT_EQ(p, expectedPosition(f, f.points[std::size_t(i)], shift)) << i;
        // What is left after the shift: 438280 - 438000 = 280. The sum here is done in float and
        // may differ in the last bits, which EXPECT_FLOAT_EQ allows for.
        EXPECT_FLOAT_EQ(p.x(), 280.0f + 0.01f * float(i)) << i;
        EXPECT_FLOAT_EQ(p.y(), 150.0f + 0.01f * float(i)) << i;
    }
    // The file keeps its own coordinates.
    EXPECT_EQ(written(*model, *object), lasBytes(f));
}

TEST_F(LasModelTest, ReportsRisingProgressFromZeroToAHundred)
{
    LasTestFile f;
    f.format = 0;
    // Enough points for progress to be reported between 0 and 100, not just at the ends.
    for (int i = 0; i < 600000; ++i) {
        LasTestPoint p;
        p.xyz = {i, -i, i % 1000};
        f.points.push_back(p);
    }
    const QString in = writeFile("progress.las", lasBytes(f));
    // The ASSERT leaves only this lambda, not the test, and keeps front and back from being called
    // on an empty vector. Sorted and without equal neighbours together mean strictly rising: 0,
    // 50, 50, 100 is sorted but fails the second check.
    const auto check = [](const std::vector<int>& reported) {
        ASSERT_GE(reported.size(), 3u) << "progress between the ends";
        EXPECT_EQ(reported.front(), 0);
        EXPECT_EQ(reported.back(), 100);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(std::adjacent_find(reported.begin(), reported.end()), reported.end()) << "a repeat";
    };
    std::vector<int> reading, writing;
    std::unique_ptr<LasModel> model = LasModel::read(in, nullptr, [&](int p) { reading.push_back(p); });
    ASSERT_NE(model, nullptr);
    check(reading);
    std::unique_ptr<Object> object = model->takeObject();
    // The last point, i = 599999: x is 599999 * 0.01, y its negative, and z is 599999 % 1000 =
    // 999, times 0.01.
    EXPECT_EQ(object->getSurfelCollection()->getSurfel(599999)->getPosition(),
              Vector3D(5999.99f, -5999.99f, 9.99f));
    ASSERT_TRUE(model->write(path("out.las"), *object, nullptr, [&](int p) { writing.push_back(p); }));
    check(writing);
}

TEST_F(LasModelTest, RefusesToWriteAnObjectOfAnotherSizeAndLeavesTheFileAlone)
{
    const QByteArray bytes = lasBytes(lasTestSample({4, 7}));
    std::unique_ptr<LasModel> model = read(bytes);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    // One surfel more than the file's 6 records, which makes the 7 in the message.
    object->getSurfelCollection()->addSurfel(false);
    QString error;
    // The target is the very file the model was read from, so the refusal has to come before
    // anything is written to it.
    EXPECT_FALSE(model->write(path("in.las"), *object, &error));
    EXPECT_EQ(error, "the object has 7 surfels, the file 6 point records");
    EXPECT_EQ(readFile(path("in.las")), bytes);

    // Has the 6 surfels that the file has records, so the size check passes and the failure
    // expected next is that of the missing folder.
    Object other("other");
    for (int i = 0; i < lasTestPointCount; ++i)
        other.getSurfelCollection()->addSurfel(false);
    EXPECT_FALSE(model->write(path("no/such/folder/out.las"), other, &error));
    EXPECT_TRUE(error.startsWith("cannot write the file")) << error.toStdString();
}

// Files that are refused, each with what the message must say. Every one is refused by the reader and by the
// streaming colourer, which then leaves no output behind. A count or offset beyond the file is refused before
// anything is allocated for it: an allocation of its size would fail with another message.
struct HostileCase
{
    // Also becomes the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    QByteArray bytes;
    // Compared as the start of the real message, so a case may leave out the end, as NotLas does.
    QString message;
};

// Found by googletest through the argument's type, so it has to stay in the namespace of
// HostileCase. It prints the name in place of the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Works on its own copy, so the valid file it is given can serve for many cases and calls can be
// nested to change two fields. T is named at each call because a bare literal such as 2 would make
// it int, not the width of the field.
template <typename T> QByteArray patched(QByteArray bytes, int offset, T value)
{
    las_test::putAt(bytes, offset, value);
    return bytes;
}

// The start shared by the expected messages: the offset of the field at fault, or of the place
// where the file ends too early.
QString at(qint64 offset)
{
    return QStringLiteral("byte offset %1: ").arg(offset);
}

// Starts from two valid files, version 1.2 with format 3 and version 1.4 with format 10, and
// breaks a copy of one for nearly every case. Expected offsets are taken from those files or
// worked out from their layout, so a change to the samples' layout has to be followed here.
std::vector<HostileCase> hostileCases()
{
    const LasTestFile f12 = lasTestSample({2, 3}), f14 = lasTestSample({4, 10});
    const QByteArray v12 = lasBytes(f12), v14 = lasBytes(f14);
    // Bytes 96 to 99 hold the offset of the first point record, little-endian. Reading it back
    // saves adding up the headers and VLRs before it.
    const qint64 points12 = qFromLittleEndian<quint32>(v12.constData() + 96);
    const qint64 points14 = qFromLittleEndian<quint32>(v14.constData() + 96);
    // The format's size plus the sample's extra bytes for each point: 35 and 69, the record sizes
    // named in the messages below.
    const qint64 record12 = 34 + 1, record14 = 67 + 2;
    // The first byte after the 6 records of 69 bytes, 414 past their start. Waveform data and
    // EVLRs may not begin before it.
    const qint64 end14 = points14 + lasTestPointCount * record14;
    const qint64 evlr14 = qFromLittleEndian<quint64>(v14.constData() + 235);
    const QString lazMessage =
        "the file is compressed (LAZ): only uncompressed LAS files are read; decompress it to a "
        ".las file first";
    LasTestFile laszip = f12;
    // Put second, so that the search has to go past the first VLR. The point format stays a plain
    // 3, which leaves this VLR as the only sign of compression.
    laszip.vlrs.insert(laszip.vlrs.begin() + 1, {22204, "laszip encoded", QByteArray(34, '\0')});
    // The 227 bytes of the header, then the first VLR with its 54 byte header and 8 byte payload:
    // 289.
    const qint64 laszipVlr = 227 + 54 + 8;
    // A VLR that claims more bytes than lie before the points: the last one, whose payload starts 28 bytes
    // before them.
    const qint64 lastVlr = points12 - 28 - 54;
    // Several cases sit right at a limit. CutInTheLastRecord drops one byte, leaving 6 * 35 - 1 =
    // 209 bytes of records. MoreEvlrsThanFit claims 4 where the file has 3, and EvlrsPastTheEnd
    // points one byte past the file's size. RecordTooLongToGainColours needs two patches, format 1
    // and a length of 65533: the length alone is valid, but 65533 + 6 = 65539 is more than 65535.
    // Huge counts such as 4000000000 must be caught by comparing them with the file's size.
    return {
        {"Empty", QByteArray(), at(0) + "the file does not start with \"LASF\": it is not a LAS file"},
        {"NotLas", QByteArray("ply\nformat ascii 1.0\n"), at(0) + "the file does not start with \"LASF\""},
        {"CutInTheHeader", v12.left(100),
         at(100) + "the file ends inside the public header (227 bytes at least)"},
        {"VersionTwo", patched<quint8>(v12, 24, 2), at(24) + "unknown LAS version 2.2 (1.0 to 1.4 are read)"},
        {"VersionOneFive", patched<quint8>(v14, 25, 5),
         at(24) + "unknown LAS version 1.5 (1.0 to 1.4 are read)"},
        {"HeaderSmallerThanItsVersion", patched<quint16>(v14, 94, 235),
         at(94) + "a header size of 235 bytes, less than the 375 of LAS 1.4"},
        {"HeaderPastTheEnd", patched<quint16>(v12, 94, 60000),
         at(v12.size()) + "the file ends inside the public header of 60000 bytes"},
        {"CompressedFormat", patched<quint8>(v12, 104, 0x83), at(104) + lazMessage},
        {"CompressedVlr", lasBytes(laszip), at(laszipVlr) + lazMessage},
        {"UnknownPointFormat", patched<quint8>(v12, 104, 11),
         at(104) + "unknown point format 11 (0 to 10 are read)"},
        {"RecordShorterThanItsFormat", patched<quint16>(v12, 105, 33),
         at(105) + "point records of 33 bytes, shorter than the 34 bytes of point format 3"},
        {"RecordTooLongToGainColours", patched<quint16>(patched<quint8>(v12, 104, 1), 105, 65533),
         at(105) +
             "point records of 65533 bytes: with the 6 bytes of colour they gain they would be longer than a "
             "LAS record can be (65535 bytes)"},
        {"ScaleZero", patched<double>(v12, 139, 0.0),
         at(139) + "the Y scale factor is 0: it must be finite and not 0"},
        {"ScaleNotANumber", patched<double>(v12, 147, std::nan("")),
         at(147) + "the Z scale factor is nan: it must be finite and not 0"},
        {"ScaleInfinite", patched<double>(v12, 131, -std::numeric_limits<double>::infinity()),
         at(131) + "the X scale factor is -inf: it must be finite and not 0"},
        {"OffsetInfinite", patched<double>(v12, 163, std::numeric_limits<double>::infinity()),
         at(163) + "the Y offset is inf: it must be finite"},
        {"PointsInsideTheHeader", patched<quint32>(v12, 96, 200),
         at(96) + "the point records start at byte offset 200, inside the public header of 227 bytes"},
        {"PointsPastTheEnd", patched<quint32>(v12, 96, 1u << 30),
         at(96) +
             QStringLiteral(
                 "the point records start at byte offset 1073741824, past the end of the file (%1 bytes)")
                 .arg(v12.size())},
        {"MoreVlrsThanFit", patched<quint32>(v12, 100, 4000000000u),
         at(points12) +
             QStringLiteral(
                 "VLR 4 of 4000000000 does not fit before the start of the point records at byte offset %1")
                 .arg(points12)},
        {"VlrPastThePoints", patched<quint16>(v12, int(lastVlr) + 20, 29),
         at(lastVlr) +
             QStringLiteral("VLR 3 of 3 (29 bytes after its header) runs past the start of the point "
                            "records at byte offset %1")
                 .arg(points12)},
        {"CountLargerThanTheFile", patched<quint32>(v12, 107, 4000000000u),
         at(107) + QStringLiteral(
                       "4000000000 point records of 35 bytes from byte offset %1 run past the end of the "
                       "file (%2 bytes)")
                       .arg(points12)
                       .arg(v12.size())},
        {"CutInTheLastRecord", v12.left(points12 + 6 * record12 - 1),
         at(107) + QStringLiteral(
                       "6 point records of 35 bytes from byte offset %1 run past the end of the file (%2 "
                       "bytes)")
                       .arg(points12)
                       .arg(points12 + 6 * record12 - 1)},
        {"CountOfTenToTheFifteen", patched<quint64>(v14, 247, 1000000000000000ull),
         at(247) +
             QStringLiteral("1000000000000000 point records of 69 bytes from byte offset %1 run past the end "
                            "of the file (%2 bytes)")
                 .arg(points14)
                 .arg(v14.size())},
        {"WaveformPastTheEnd", patched<quint64>(v14, 227, 1ull << 40),
         at(227) +
             QStringLiteral("the waveform data at byte offset 1099511627776 lie outside the bytes after the "
                            "point records (%1 to %2)")
                 .arg(end14)
                 .arg(v14.size())},
        {"WaveformInsideThePoints", patched<quint64>(v14, 227, quint64(points14 + 3)),
         at(227) + QStringLiteral("the waveform data at byte offset %1 lie outside the bytes after the point "
                                  "records (%2 to %3)")
                       .arg(points14 + 3)
                       .arg(end14)
                       .arg(v14.size())},
        {"EvlrsPastTheEnd", patched<quint64>(v14, 235, quint64(v14.size()) + 1),
         at(235) +
             QStringLiteral("the first of 3 EVLRs, at byte offset %1, lies outside the bytes after the point "
                            "records (%2 to %3)")
                 .arg(v14.size() + 1)
                 .arg(end14)
                 .arg(v14.size())},
        {"MoreEvlrsThanFit", patched<quint32>(v14, 243, 4),
         at(v14.size()) + QStringLiteral("EVLR 4 of 4 does not fit before the end of the file (%1 bytes)")
                              .arg(v14.size())},
        {"EvlrPastTheEnd", patched<quint64>(v14, int(evlr14) + 20, 1ull << 62),
         at(evlr14) +
             QStringLiteral("EVLR 1 of 3 (4611686018427387904 bytes after its header) runs past the end of "
                            "the file (%1 bytes)")
                 .arg(v14.size())},
    };
}

class LasModelHostile : public LasModelTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(LasModelHostile, IsRefusedWithItsMessage)
{
    const HostileCase& c = GetParam();
    QString error;
    // Passing the error pointer makes null an accepted result; it also leaves in.las for the
    // colourer to open below.
    EXPECT_EQ(read(c.bytes, &error), nullptr);
    EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString() << "\n" << c.message.toStdString();

    QString streamError;
    // The colourer may refuse the file on opening or only while colouring; both are accepted, as
    // long as the message ends up in streamError.
    std::unique_ptr<LasStreamColorizer> stream = LasStreamColorizer::open(path("in.las"), &streamError);
    if (stream) {
        EXPECT_FALSE(stream->colorize(
            path("streamed.las"), [](const LasChunk&) { return true; }, &streamError));
    }
    // The whole text is compared here, not just its start, so the reader and the colourer must
    // agree to the last character.
    EXPECT_EQ(streamError, error);
    EXPECT_FALSE(QFileInfo::exists(path("streamed.las")));
}

// Each case runs as a test of its own under its name, so one failure does not hide the others.
INSTANTIATE_TEST_SUITE_P(Files, LasModelHostile, ::testing::ValuesIn(hostileCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
