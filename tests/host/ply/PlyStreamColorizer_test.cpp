#include "PlyStreamColorizer.h"

#include "Object.h"
#include "PlyModel.h"
#include "PlyTestFiles.h"
#include "SurfelCollection.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// What colouring in memory writes: the file read whole, the surfels given newColor, no estimates.
QByteArray colouredInMemory(const QString& in, const QString& out, const TestVariant& v)
{
    QString error;
    std::unique_ptr<PlyModel> model = PlyModel::read(in, &error);
    EXPECT_NE(model, nullptr) << error.toStdString();
    if (!model)
        return {};
    std::unique_ptr<Object> object = model->takeObject();
    SurfelCollection* surfels = object->getSurfelCollection();
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        surfels->getSurfel(i)->setDiffuseColor(newColor(v, int(i)));
    EXPECT_TRUE(model->write(out, *object, model->format(), &error, PlyModel::Estimates::Omit))
        << error.toStdString();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlyStreamColorizerTest : public PlyFileTest
{
protected:
    std::unique_ptr<PlyStreamColorizer> open(const QString& file)
    {
        QString error;
        std::unique_ptr<PlyStreamColorizer> stream = PlyStreamColorizer::open(file, &error);
        EXPECT_NE(stream, nullptr) << error.toStdString();
        return stream;
    }
};

class PlyStreamColorizerVariants
    : public PlyStreamColorizerTest,
      public ::testing::WithParamInterface<std::tuple<TestVariant, PlyFormat, std::size_t>>
{
};

// Chunk by chunk, of one vertex, of a few, of more than the file has: the same bytes as colouring in memory.
TEST_P(PlyStreamColorizerVariants, WritesWhatColouringInMemoryWrites)
{
    // Variables, not a structured binding: the lambda below captures them, which clang 14 refuses for a
    // binding.
    const TestVariant& v = std::get<0>(GetParam());
    const PlyFormat format = std::get<1>(GetParam());
    const std::size_t chunkSize = std::get<2>(GetParam());
    const TestFile sample = testSample(v);
    const QString in = writeFile("in.ply", plyBytes(sample, format));
    std::unique_ptr<PlyStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->format(), format);
    EXPECT_EQ(stream->vertexCount(), std::uint64_t(testVertexCount));
    EXPECT_EQ(stream->hasNormals(), v.normalType != nullptr);
    EXPECT_EQ(stream->hasColors(), v.colorType != nullptr);
    EXPECT_EQ(stream->hasRadii(), v.radiusType != nullptr);

    // The chunks reach the caller in order, none larger than asked, with the file's values.
    std::unique_ptr<PlyModel> model = PlyModel::read(in, nullptr);
    ASSERT_NE(model, nullptr);
    std::unique_ptr<Object> object = model->takeObject();
    const SurfelCollection* surfels = object->getSurfelCollection();
    std::uint64_t next = 0;
    const auto color = [&](const PlyChunk& chunk) {
        EXPECT_EQ(chunk.first, next);
        EXPECT_GT(chunk.count, 0u);
        EXPECT_LE(chunk.count, chunkSize);
        EXPECT_EQ(chunk.normals != nullptr, v.normalType != nullptr);
        for (std::size_t i = 0; i < chunk.count; ++i) {
            const SurfelInterface* s = surfels->getSurfel(unsigned(chunk.first + i));
            EXPECT_EQ(chunk.positions[i], s->getPosition());
            if (chunk.normals) {
                EXPECT_EQ(chunk.normals[i], s->getNormal());
            }
            EXPECT_EQ(chunk.colors[i], s->getDiffuseColor());
            chunk.colors[i] = newColor(v, int(chunk.first + i));
        }
        next += chunk.count;
        return true;
    };
    QString error;
    ASSERT_TRUE(stream->colorize(path("streamed.ply"), color, &error, chunkSize)) << error.toStdString();
    EXPECT_EQ(next, std::uint64_t(testVertexCount));

    const QByteArray streamed = readFile(path("streamed.ply"));
    EXPECT_EQ(streamed, colouredInMemory(in, path("in-memory.ply"), v));
    EXPECT_EQ(streamed, plyBytes(expectedAfterColoring(v, false), format));
}

INSTANTIATE_TEST_SUITE_P(
    VariantsFormatsAndChunks, PlyStreamColorizerVariants,
    ::testing::Combine(::testing::ValuesIn(testVariants),
                       ::testing::Values(PlyFormat::BinaryLittleEndian, PlyFormat::BinaryBigEndian),
                       ::testing::Values(std::size_t(1), std::size_t(3), std::size_t(65536))),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) +
               (std::get<1>(test.param) == PlyFormat::BinaryBigEndian ? "_Big_" : "_Little_") +
               std::to_string(std::get<2>(test.param));
    });

// Elements of several MiB go through the copy buffer in pieces; list counts of four bytes are cut by its end.
TEST_F(PlyStreamColorizerTest, CopiesLargeListElementsAcrossItsBuffer)
{
    TestFile file;
    file.elements.push_back({"face", {{"int", "vertex_indices", "int"}}, {}});
    for (int i = 0; i < 200000; ++i) {
        std::vector<double> row = {double(i % 5)};
        for (int k = 0; k < i % 5; ++k)
            row.push_back(i + k);
        file.elements[0].rows.push_back(row);
    }
    file.elements.push_back(
        {"vertex", {{"float", "x"}, {"float", "y"}, {"float", "z"}}, {{1, 2, 3}, {4, 5, 6}}});
    file.elements.push_back({"tail", {{"double", "t"}}, {{0.5}, {1.5}}});
    for (PlyFormat format : {PlyFormat::BinaryLittleEndian, PlyFormat::BinaryBigEndian}) {
        SCOPED_TRACE(testFormatWord(format));
        const QString in = writeFile("faces.ply", plyBytes(file, format));
        std::unique_ptr<PlyStreamColorizer> stream = open(in);
        ASSERT_NE(stream, nullptr);
        QString error;
        std::vector<int> reported;
        ASSERT_TRUE(stream->colorize(
            path("streamed.ply"),
            [](const PlyChunk& chunk) {
                for (std::size_t i = 0; i < chunk.count; ++i)
                    chunk.colors[i] = argb(unsigned(chunk.positions[i].x()), 7, 9);
                return true;
            },
            &error, 65536, [&](int percent) { reported.push_back(percent); }))
            << error.toStdString();
        // The faces are most of the file: the progress follows the copying.
        EXPECT_GT(reported.size(), 3u);
        EXPECT_EQ(reported.front(), 0);
        EXPECT_EQ(reported.back(), 100);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        TestFile expected = file;
        expected.elements[1].properties.insert(expected.elements[1].properties.end(),
                                               {{"uchar", "red"}, {"uchar", "green"}, {"uchar", "blue"}});
        expected.elements[1].rows = {{1, 2, 3, 1, 7, 9}, {4, 5, 6, 4, 7, 9}};
        EXPECT_EQ(readFile(path("streamed.ply")), plyBytes(expected, format));
    }
}

TEST_F(PlyStreamColorizerTest, LeavesAsciiFilesToColouringInMemory)
{
    const QString in = writeFile("in.ply", plyBytes(testSample(testVariants[1]), PlyFormat::Ascii));
    std::unique_ptr<PlyStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->format(), PlyFormat::Ascii);
    QString error;
    EXPECT_FALSE(stream->colorize(
        path("out.ply"), [](const PlyChunk&) { return true; }, &error));
    EXPECT_EQ(error, "an ascii file is coloured in memory, not streamed");
    EXPECT_FALSE(QFileInfo::exists(path("out.ply")));
}

TEST_F(PlyStreamColorizerTest, ACancelLeavesTheOutputAsItWas)
{
    const QString in =
        writeFile("in.ply", plyBytes(testSample(testVariants[1]), PlyFormat::BinaryLittleEndian));
    const QString out = writeFile("out.ply", "what was there");
    std::unique_ptr<PlyStreamColorizer> stream = open(in);
    ASSERT_NE(stream, nullptr);
    QString error;
    int chunks = 0;
    EXPECT_FALSE(stream->colorize(
        out, [&](const PlyChunk&) { return ++chunks < 2; }, &error, 3));
    EXPECT_EQ(chunks, 2);
    EXPECT_EQ(error, "cancelled at vertex 4 of 7");
    EXPECT_EQ(readFile(out), "what was there");

    // The same colorizer starts again from the first vertex.
    std::uint64_t first = 99;
    ASSERT_TRUE(stream->colorize(
        out, [&](const PlyChunk& chunk) { return first = std::min(first, chunk.first), true; }, &error, 3));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(readFile(out), readFile(in));
}

} // namespace
