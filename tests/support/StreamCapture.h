#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

// Captures what the process writes to one of its standard streams (stdout or stderr, by file descriptor)
// while it lives; lines() gives what was written so far.
class StreamCapture final
{
public:
    explicit StreamCapture(std::FILE* stream_) : stream(stream_), descriptor(fileno(stream_))
    {
        std::fflush(stream);
        file = std::tmpfile();
        saved = dup(descriptor);
        dup2(fileno(file), descriptor);
    }
    ~StreamCapture()
    {
        std::fflush(stream);
        dup2(saved, descriptor);
        close(saved);
        std::fclose(file);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    QStringList lines() const
    {
        std::fflush(stream);
        // The stream's descriptor and the file share one offset, which stays at the end of what was written.
        const int fd = fileno(file);
        const off_t end = lseek(fd, 0, SEEK_END);
        QByteArray text(qsizetype(end), '\0');
        if (end > 0 && pread(fd, text.data(), std::size_t(end), 0) != end)
            text.clear();
        return QString::fromLocal8Bit(text).split('\n', Qt::SkipEmptyParts);
    }

private:
    std::FILE* stream;
    int descriptor;
    int saved;
    std::FILE* file;
};
