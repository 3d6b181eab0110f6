/*
 * Takes a header through parsing, reading from a device, writing back as text and checking the
 * size of the data behind it. One CRLF header serves the first two tests: one takes it apart, the
 * other puts it together again and expects the same bytes. The device test watches where reading
 * stops, because the data starts there, and the last one works out the least data a header's
 * counts call for.
 */
#include "PlyHeader.h"

#include "PlyTestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Thirteen lines with details a rewrite could lose: CRLF ends, sized type names such as float32, a
// double blank and a tab in the line of y, and an obj_info line inside an element. The vertex
// element stands second, so its index is 1.
const QByteArray crlfHeader = "ply\r\n"
                              "format binary_big_endian 1.0\r\n"
                              "comment first\r\n"
                              "element camera 1\r\n"
                              "property float32 view\r\n"
                              "element vertex 2\r\n"
                              "obj_info between properties\r\n"
                              "property double x\r\n"
                              "property  float\ty\r\n"
                              "property int16 z\r\n"
                              "element face 3\r\n"
                              "property list uint8 uint32 vertex_indices\r\n"
                              "end_header\r\n";

TEST(PlyHeader, ReadsElementsPropertiesAndTheLinesTheyCameFrom)
{
    QString error;
    // The two bytes behind the header are data, which size() must leave out.
    const std::optional<PlyHeader> header = PlyHeader::parse(crlfHeader + "\x01\x02", &error);
    ASSERT_TRUE(header) << error.toStdString();
    EXPECT_EQ(header->format(), PlyFormat::BinaryBigEndian);
    EXPECT_EQ(header->size(), crlfHeader.size());
    EXPECT_EQ(header->lineCount(), 13);
    EXPECT_EQ(header->lineEnd(), "\r\n");
    ASSERT_EQ(header->elements().size(), 3u);
    EXPECT_EQ(header->find("vertex"), 1);
    EXPECT_EQ(header->find("edge"), -1);
    const PlyElement& vertex = header->elements()[1];
    EXPECT_EQ(vertex.name, "vertex");
    EXPECT_EQ(vertex.count, 2u);
    EXPECT_EQ(vertex.line, 6);
    ASSERT_EQ(vertex.properties.size(), 3u);
    EXPECT_EQ(vertex.properties[1].name, "y");
    EXPECT_EQ(vertex.properties[1].type, PlyType::Float32);
    EXPECT_EQ(vertex.properties[1].line, 9);
    EXPECT_EQ(vertex.properties[2].type, PlyType::Int16);
    EXPECT_EQ(vertex.minimumRowSize(), 8u + 4u + 2u);
    const PlyProperty& list = header->elements()[2].properties[0];
    EXPECT_TRUE(list.isList);
    EXPECT_EQ(list.countType, PlyType::UInt8);
    EXPECT_EQ(list.type, PlyType::UInt32);
    // A list may be empty, so the least it takes is its count, one byte for uint8.
    EXPECT_EQ(header->elements()[2].minimumRowSize(), 1u);
    EXPECT_EQ(header->elements()[2].find("vertex_indices"), 0);
}

TEST(PlyHeader, WritesItselfBackWithAnotherFormatAndAppendedProperties)
{
    const std::optional<PlyHeader> header = PlyHeader::parse(crlfHeader, nullptr);
    ASSERT_TRUE(header);
    // The 1 is the index of the vertex element, which takes the appended properties. With none to
    // append and the same format, the input comes back.
    EXPECT_EQ(header->text(PlyFormat::BinaryBigEndian, 1, {}), crlfHeader);

    PlyProperty red{"red", PlyType::UInt8};
    PlyProperty weights{"weights", PlyType::Float32, true, PlyType::UInt16};
    QByteArray expected = crlfHeader;
    expected.replace("format binary_big_endian 1.0", "format ascii 1.0");
    // New properties follow the last one of their element and use the header's own line end; the
    // lines already there keep their spelling, int16 included.
    expected.replace("property int16 z\r\n",
                     "property int16 z\r\nproperty uchar red\r\nproperty list ushort float weights\r\n");
    EXPECT_EQ(header->text(PlyFormat::Ascii, 1, {red, weights}), expected);
}

TEST(PlyHeader, ReadingLeavesTheDeviceAtTheData)
{
    // More than one read block of header, and data that looks like header lines.
    QByteArray header = "ply\nformat ascii 1.0\n";
    for (int i = 0; i < 5000; ++i)
        header += "comment line " + QByteArray::number(i) + " of a long header\n";
    header += "element vertex 1\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
    QByteArray file = header + "end_header\n1 2 3\n";
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<PlyHeader> read = PlyHeader::read(&device, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->size(), header.size());
    EXPECT_EQ(device.pos(), header.size());
    // Two lines for ply and format, 5000 comments, and five from the element to end_header. The
    // second end_header belongs to the data.
    EXPECT_EQ(read->lineCount(), 5007);

    // A file that ends right after end_header, without a line end, has a header all the same.
    QByteArray bare = "ply\nformat ascii 1.0\nend_header";
    QBuffer bareDevice(&bare);
    ASSERT_TRUE(bareDevice.open(QIODevice::ReadOnly));
    ASSERT_TRUE(PlyHeader::read(&bareDevice, &error)) << error.toStdString();
}

// The sizes the data of each header must at least have, one byte short of which it is refused.
TEST(PlyHeader, RefusesDataTooShortForTheCounts)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        std::uint64_t least;
    };
    // In binary a list counts as its count alone: 3 * (8 + 1) = 27, 4 * (2 + 2) = 16, 2 * 4 + 5 *
    // 4 = 28. In ascii 3 rows of 2 values need 3 * 2 * 2 - 1 = 11 bytes, 4 empty lists 4 * 2 - 1 =
    // 7.
    const Case cases[] = {
        {"BinaryRows", "format binary_little_endian 1.0\nelement v 3\nproperty double a\nproperty uchar b\n",
         27},
        {"BinaryEmptyLists",
         "format binary_little_endian 1.0\nelement f 4\nproperty list ushort int i\nproperty short s\n", 16},
        {"BinaryElements",
         "format binary_big_endian 1.0\nelement a 2\nproperty int i\nelement b 5\nproperty list uint char "
         "c\n",
         28},
        // Two bytes a value, less the last line end.
        {"TextRows", "format ascii 1.0\nelement v 3\nproperty double a\nproperty uchar b\n", 11},
        {"TextLists", "format ascii 1.0\nelement f 4\nproperty list uchar int i\n", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PlyHeader> header = PlyHeader::parse("ply\n" + c.body + "end_header\n", nullptr);
        ASSERT_TRUE(header);
        QString error;
        EXPECT_TRUE(header->checkDataSize(c.least, &error)) << error.toStdString();
        EXPECT_FALSE(header->checkDataSize(c.least - 1, &error));
        EXPECT_TRUE(error.startsWith("byte offset " + QString::number(header->size() + c.least - 1) + ": "))
            << error.toStdString();
    }
}

} // namespace
