#include "DeviceTools.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

namespace {

// A device like a file on a nearly full disk: each write takes at most chunk bytes of what is left of its
// room, and once the room is used up the next write fails with the system's reason.
class NearlyFullDevice final : public QIODevice
{
public:
    NearlyFullDevice(qint64 room_, qint64 chunk_) : room(room_), chunk(chunk_) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (room == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 taken = std::min({size, room, chunk});
        written.append(data, taken);
        room -= taken;
        return taken;
    }

private:
    qint64 room;
    qint64 chunk;
};

TEST(DeviceTools, WritesOnAfterShortWritesAndNamesTheReasonItStops)
{
    const QByteArray data(1000, 'v');
    struct Case
    {
        const char* what;
        qint64 room;
        qint64 chunk;
        bool whole;
    };
    const Case cases[] = {
        {"room for all, in short writes", 1000, 64, true},
        {"room for all, in one write", 5000, 5000, true},
        {"a disk that fills in the middle", 700, 64, false},
        {"a full disk", 0, 64, false},
    };
    for (const Case& c : cases) {
        NearlyFullDevice device(c.room, c.chunk);
        QString reason;
        EXPECT_EQ(DeviceTools::writeAll(&device, data.constData(), data.size(), &reason), c.whole) << c.what;
        EXPECT_EQ(device.written, data.left(std::min<qint64>(c.room, data.size()))) << c.what;
        EXPECT_EQ(reason, c.whole ? QString() : QStringLiteral("No space left on device")) << c.what;
    }
}

TEST(DeviceTools, ReadsPartsOfAFileFromSeveralThreadsAndNamesWhyAReadFails)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 31));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());

    // Four threads each read a quarter, the last one less than a quarter.
    QByteArray read(bytes.size(), 0);
    std::vector<int> results(4, -1);
    std::vector<std::thread> threads;
    const std::size_t quarter = 80000;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::size_t from = t * quarter, size = std::min(quarter, std::size_t(bytes.size()) - from);
            results[t] = DeviceTools::readAt(file.handle(), read.data() + from, size, from);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(4, 0));
    EXPECT_EQ(read, bytes);

    char past[10];
    EXPECT_EQ(DeviceTools::readAt(file.handle(), past, sizeof past, std::uint64_t(bytes.size()) - 5), EIO)
        << "the file ends first";
    EXPECT_EQ(DeviceTools::readAt(-1, past, sizeof past, 0), EBADF);
    EXPECT_EQ(DeviceTools::readFailure(EIO), QStringLiteral("cannot read the file: Input/output error"));
}

} // namespace
