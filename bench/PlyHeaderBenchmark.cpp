// Reading PLY headers near the 16 MiB header limit: one element of 400,000 properties, and 300,000 elements
// of one property each. Every name is checked against the earlier ones, so these show whether the checks stay
// linear in the header's size. The time is that of one read.
#include "PlyHeader.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

QByteArray manyProperties(int count)
{
    QByteArray text = "ply\nformat binary_little_endian 1.0\nelement vertex 0\n";
    for (int i = 0; i < count; ++i)
        text += "property float p" + QByteArray::number(i) + "\n";
    return text + "end_header\n";
}

QByteArray manyElements(int count)
{
    QByteArray text = "ply\nformat binary_little_endian 1.0\n";
    for (int i = 0; i < count; ++i)
        text += "element e" + QByteArray::number(i) + " 0\nproperty uchar v\n";
    return text + "end_header\n";
}

void readHeader(benchmark::State& state, const QByteArray& text)
{
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        QString error;
        const std::optional<PlyHeader> header = PlyHeader::read(&buffer, &error);
        if (!header)
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(header);
    }
}

void BM_PlyHeaderOfManyProperties(benchmark::State& state)
{
    static const QByteArray text = manyProperties(400000);
    readHeader(state, text);
}

void BM_PlyHeaderOfManyElements(benchmark::State& state)
{
    static const QByteArray text = manyElements(300000);
    readHeader(state, text);
}

} // namespace

BENCHMARK(BM_PlyHeaderOfManyProperties)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyHeaderOfManyElements)->Unit(benchmark::kMillisecond);
