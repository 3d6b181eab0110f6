#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QFile;
class QIODevice;

// Reading and writing helpers for the editor's model file readers and file writers.
class DeviceTools final
{
public:
    // Opens file (its name set) to read a model file, unbuffered. A path that names something other than a
    // regular file is refused before it is opened: opening a FIFO waits for a writer, and a device has no
    // end. False with "cannot open the file: " and the reason in *error (if not null).
    static bool openModelFile(QFile* file, QString* error);
    // Reads size bytes from device into into unless the device ends first; returns how many it read.
    static qint64 readFully(QIODevice* device, char* into, qint64 size);
    // Reads the size bytes at offset of the file open on descriptor into into, with pread, so that threads
    // may read parts of one file at once. 0, or the errno of the failure (EIO when the file ends first).
    static int readAt(int descriptor, char* into, std::size_t size, std::uint64_t offset);
    // The message for a readAt that failed with errorNumber: "cannot read the file: " and the system's
    // reason.
    static QString readFailure(int errorNumber);

    // Writes all size bytes of data to device. A file on a full disk takes what fits and reports the short
    // write without a reason; the rest is written again, so that the write that fails names the system's
    // reason ("No space left on device"). False when not all was written, with that reason in *reason (if
    // not null), taken when the write failed: a save file's commit forgets it.
    static bool writeAll(QIODevice* device, const char* data, qint64 size, QString* reason);
};
