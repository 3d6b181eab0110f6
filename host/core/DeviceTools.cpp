#include "DeviceTools.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <cstring>

#include <unistd.h>

bool DeviceTools::openModelFile(QFile* file, QString* error)
{
    QString reason;
    if (const QFileInfo info(file->fileName()); info.exists() && !info.isFile() && !info.isDir())
        reason = QStringLiteral("it is not a regular file");
    else if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        reason = file->errorString();
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("cannot open the file: ") + reason;
    return false;
}

qint64 DeviceTools::readFully(QIODevice* device, char* into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = device->read(into + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int DeviceTools::readAt(int descriptor, char* into, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(descriptor, into, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        into += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return 0;
}

QString DeviceTools::readFailure(int errorNumber)
{
    return QStringLiteral("cannot read the file: %1").arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

bool DeviceTools::writeAll(QIODevice* device, const char* data, qint64 size, QString* reason)
{
    while (size > 0) {
        const qint64 written = device->write(data, size);
        if (written <= 0) {
            if (reason)
                *reason = device->errorString();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}
