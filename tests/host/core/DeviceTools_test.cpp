#include "DeviceTools.h"

#include <QIODevice>

#include <gtest/gtest.h>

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

} // namespace
