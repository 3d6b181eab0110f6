/*
 * Checks that recolouring a LAS file in chunks gives the right bytes, reports its progress and
 * leaves an existing output alone when cancelled. The tests write an input into the temporary
 * folder, open it through the fixture and pass colorize a callback, which reads each chunk, may
 * overwrite its colours in place and returns whether to go on. The output is then read back whole
 * and compared byte by byte with a file built in memory, with the input or with what stood there
 * before.
 */
#include "LasStreamColorizer.h"

#include "LasModel.h"
#include "LasTestFiles.h"
#include "Object.h"
#include "SurfelCollection.h"
#include "TemporaryFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

class LasStreamColorizerTest : public TemporaryFolderTest
{
protected:
    // A failed open is recorded with its error text but does not end the test, since EXPECT_NE is
    // not fatal. The caller may therefore receive null and has to assert on the result before
    // using it.
    std::unique_ptr<LasStreamColorizer> open(const QString& file)
    {
        QString error;
        std::unique_ptr<LasStreamColorizer> stream = LasStreamColorizer::open(file, &error);
        EXPECT_NE(stream, nullptr) << error.toStdString();
        return stream;
    }
};

class LasStreamColorizerVariants
    : public LasStreamColorizerTest,
      public ::testing::WithParamInterface<std::tuple<LasTestVariant, std::size_t>>
{
};

// Chunk by chunk, of one point, of a few, of more than the file has: the same bytes as colouring in memory.
TEST_P(LasStreamColorizerVariants, WritesWhatColouringInMemoryWrites)
{
    // Variables, not a structured binding: the lambda below captures them, which clang 14 refuses for a
    // binding.
    const LasTestVariant& v = std::get<0>(GetParam());
    const std::size_t chunkSize = std::get<1>(GetParam());
    const LasTestFile sample = lasTestSample(v);
    const QString in = writeFile("in.las", lasBytes(sample));
    std::unique_ptr<LasStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->pointCount(), std::uint64_t(lasTestPointCount));
    EXPECT_EQ(stream->hasColors(), las_test::hasRgb(sample.format));

    // The chunks reach the caller in order, none larger than asked, with what the model reads.
    std::unique_ptr<LasModel> model = LasModel::read(in, nullptr);
    ASSERT_NE(model, nullptr);
    // The object is owned here from now on, and surfels points into it, so it has to live until
    // the last comparison and the write below.
    std::unique_ptr<Object> object = model->takeObject();
    SurfelCollection* surfels = object->getSurfelCollection();
    std::uint64_t next = 0;
    // The checks in here are EXPECT, not ASSERT: a fatal assertion returns without a value, which
    // does not compile in a lambda that returns bool.
    const auto color = [&](const LasChunk& chunk) {
        EXPECT_EQ(chunk.first, next);
        EXPECT_GT(chunk.count, 0u);
        EXPECT_LE(chunk.count, chunkSize);
        for (std::size_t i = 0; i < chunk.count; ++i) {
            const SurfelInterface* s = surfels->getSurfel(unsigned(chunk.first + i));
            EXPECT_EQ(chunk.positions[i], s->getPosition());
            EXPECT_EQ(chunk.colors[i], s->getDiffuseColor());
            // The new colour depends on the point's index in the file, not in the chunk, so every
            // chunk size has to give the same output.
            chunk.colors[i] = lasTestNewColor(sample, int(chunk.first + i));
        }
        next += chunk.count;
        return true;
    };
    QString error;
    ASSERT_TRUE(stream->colorize(path("streamed.las"), color, &error, chunkSize)) << error.toStdString();
    EXPECT_EQ(next, std::uint64_t(lasTestPointCount));

    // The surfels are recoloured only after streaming, because the callback compares the chunks
    // with their original colours.
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        surfels->getSurfel(i)->setDiffuseColor(lasTestNewColor(sample, int(i)));
    ASSERT_TRUE(model->write(path("in-memory.las"), *object, &error)) << error.toStdString();
    const QByteArray streamed = readFile(path("streamed.las"));
    EXPECT_EQ(streamed, readFile(path("in-memory.las")));
    // Comparing with separately built bytes as well catches a mistake that both writers share.
    EXPECT_EQ(streamed, lasBytes(lasTestExpectedAfterColoring(sample)));
}

// With six points, a size of 4 gives a full chunk and a short one of 2.
INSTANTIATE_TEST_SUITE_P(VariantsAndChunks, LasStreamColorizerVariants,
                         ::testing::Combine(::testing::ValuesIn(lasTestVariants()),
                                            ::testing::Values(std::size_t(1), std::size_t(4),
                                                              std::size_t(65536))),
                         [](const auto& test) {
                             return std::get<0>(test.param).name() + "_" +
                                    std::to_string(std::get<1>(test.param));
                         });

// A file of several MiB goes through the buffers in pieces, the EVLRs after the points too; the progress
// follows the bytes.
TEST_F(LasStreamColorizerTest, StreamsLargeFilesWithRisingProgress)
{
    LasTestFile f;
    f.minor = 4;
    f.format = 6;
    f.evlrs = {{9, "vomex-test", QByteArray(3 << 20, 'v')}};
    for (int i = 0; i < 100000; ++i) {
        LasTestPoint p;
        p.xyz = {i, 2 * i, -i};
        // A time of its own for each point makes a lost, repeated or swapped record show in the
        // bytes.
        p.gpsTime = i;
        f.points.push_back(p);
    }
    const QString in = writeFile("large.las", lasBytes(f));
    std::unique_ptr<LasStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    std::vector<int> reported;
    QString error;
    ASSERT_TRUE(stream->colorize(
        path("streamed.las"),
        [](const LasChunk& chunk) {
            for (std::size_t i = 0; i < chunk.count; ++i)
                chunk.colors[i] = 0xFF000000u | (unsigned(chunk.first + i) & 0xFFu) << 8;
            return true;
        },
        &error, 65536, [&](int percent) { reported.push_back(percent); }))
        << error.toStdString();
    EXPECT_GT(reported.size(), 3u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    // Equal neighbours count as sorted, so a percentage may come twice but may not fall.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    LasTestFile expected = f;
    // Point format 6 has no RGB, so the colours move the points to format 7, which adds it.
    expected.format = 7;
    // An 8-bit channel widens to 16 bits by 257, which maps 255 to 65535. Point 300 has green 300
    // & 0xFF = 44, stored as 44 * 257 = 11308.
    for (int i = 0; i < 100000; ++i)
        expected.points[std::size_t(i)].rgb = {0, std::uint16_t((i & 0xFF) * 257), 0};
    EXPECT_EQ(readFile(path("streamed.las")), lasBytes(expected));
}

TEST_F(LasStreamColorizerTest, ACancelLeavesTheOutputAsItWas)
{
    const QString in = writeFile("in.las", lasBytes(lasTestSample({2, 2})));
    const QString out = writeFile("out.las", "what was there");
    std::unique_ptr<LasStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    QString error;
    int chunks = 0;
    // The first call returns true and the second false. In chunks of 4 the second starts at index
    // 4, which the message counts from one as point 5.
    EXPECT_FALSE(stream->colorize(
        out, [&](const LasChunk&) { return ++chunks < 2; }, &error, 4));
    EXPECT_EQ(chunks, 2);
    EXPECT_EQ(error, "cancelled at point 5 of 6");
    EXPECT_FALSE(stream->failedWriting());
    EXPECT_EQ(readFile(out), "what was there");

    // The same colorizer starts again from the first point; colours left as they came keep every byte.
    std::uint64_t first = 99;
    // The comma expression records the lowest index seen and returns true. Had the run resumed
    // where the cancel came, first would be 4 and not 0.
    ASSERT_TRUE(stream->colorize(
        out, [&](const LasChunk& chunk) { return first = std::min(first, chunk.first), true; }, &error, 4));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(readFile(out), readFile(in));

    EXPECT_FALSE(stream->colorize(
        path("no/such/folder/out.las"), [](const LasChunk&) { return true; }, &error));
    // A cancel and an output that cannot be written both make colorize return false; failedWriting
    // tells them apart.
    EXPECT_TRUE(stream->failedWriting());
    EXPECT_TRUE(error.startsWith("cannot write the file")) << error.toStdString();
}

} // namespace
