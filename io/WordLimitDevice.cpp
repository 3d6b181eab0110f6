#include "WordLimitDevice.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

WordLimitDevice::WordLimitDevice(QIODevice& source_, qint64 maximumWord_)
    : source(source_), maximumWord(maximumWord_)
{
    open(QIODevice::ReadOnly);
}

bool WordLimitDevice::atEnd() const
{
    return QIODevice::atEnd() && (stopped || source.atEnd());
}

qint64 WordLimitDevice::readData(char* data, qint64 maximumSize)
{
    if (stopped)
        return 0;
    const qint64 read = source.read(data, maximumSize);
    for (qint64 i = 0; i < read; ++i) {
        word = isSpace(data[i]) ? 0 : word + 1;
        if (word > maximumWord) {
            stopped = true;
            return i;
        }
    }
    return read;
}
