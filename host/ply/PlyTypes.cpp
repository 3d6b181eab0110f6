#include "PlyTypes.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

template <typename T> struct Word
{
    const char* word;
    T value;
};

// Both spellings of every type; the short one of each type comes first.
constexpr Word<PlyType> typeWords[] = {
    {"char", PlyType::Int8},       {"uchar", PlyType::UInt8},    {"short", PlyType::Int16},
    {"ushort", PlyType::UInt16},   {"int", PlyType::Int32},      {"uint", PlyType::UInt32},
    {"float", PlyType::Float32},   {"double", PlyType::Float64}, {"int8", PlyType::Int8},
    {"uint8", PlyType::UInt8},     {"int16", PlyType::Int16},    {"uint16", PlyType::UInt16},
    {"int32", PlyType::Int32},     {"uint32", PlyType::UInt32},  {"float32", PlyType::Float32},
    {"float64", PlyType::Float64},
};

constexpr Word<PlyFormat> formatWords[] = {
    {"ascii", PlyFormat::Ascii},
    {"binary_little_endian", PlyFormat::BinaryLittleEndian},
    {"binary_big_endian", PlyFormat::BinaryBigEndian},
};

template <typename T, std::size_t N> std::optional<T> valueOf(const Word<T> (&words)[N], QByteArrayView word)
{
    for (const Word<T>& w : words)
        if (word == w.word)
            return w.value;
    return std::nullopt;
}

template <typename T, std::size_t N> const char* wordOf(const Word<T> (&words)[N], T value)
{
    for (const Word<T>& w : words)
        if (w.value == value)
            return w.word;
    return "";
}

struct Range
{
    double low, high;
};

constexpr Range integerRange(PlyType type)
{
    constexpr Range ranges[] = {
        {-128, 127}, {0, 255}, {-32768, 32767}, {0, 65535}, {-2147483648.0, 2147483647.0}, {0, 4294967295.0}};
    return ranges[static_cast<int>(type)];
}

template <typename T> void storeRaw(char* bytes, bool swapped, T value)
{
    std::memcpy(bytes, &value, sizeof value);
    if (swapped) {
        // Reversing the bytes is its own inverse: a swapped load of what was just stored is the value
        // swapped.
        const T reversed = plyLoadRaw<T>(bytes, true);
        std::memcpy(bytes, &reversed, sizeof reversed);
    }
}

} // namespace

std::optional<PlyType> plyTypeFromWord(QByteArrayView word)
{
    return valueOf(typeWords, word);
}

const char* plyTypeWord(PlyType type)
{
    return wordOf(typeWords, type);
}

std::optional<PlyFormat> plyFormatFromWord(QByteArrayView word)
{
    return valueOf(formatWords, word);
}

const char* plyFormatWord(PlyFormat format)
{
    return wordOf(formatWords, format);
}

bool plyFormatIsSwapped(PlyFormat format)
{
    constexpr bool littleHost = std::endian::native == std::endian::little;
    return (format == PlyFormat::BinaryLittleEndian && !littleHost) ||
           (format == PlyFormat::BinaryBigEndian && littleHost);
}

void plyStore(char* bytes, PlyType type, bool swapped, double value)
{
    switch (type) {
    case PlyType::Int8:
        return storeRaw(bytes, swapped, static_cast<std::int8_t>(value));
    case PlyType::UInt8:
        return storeRaw(bytes, swapped, static_cast<std::uint8_t>(value));
    case PlyType::Int16:
        return storeRaw(bytes, swapped, static_cast<std::int16_t>(value));
    case PlyType::UInt16:
        return storeRaw(bytes, swapped, static_cast<std::uint16_t>(value));
    case PlyType::Int32:
        return storeRaw(bytes, swapped, static_cast<std::int32_t>(value));
    case PlyType::UInt32:
        return storeRaw(bytes, swapped, static_cast<std::uint32_t>(value));
    case PlyType::Float32:
        return storeRaw(bytes, swapped, static_cast<float>(value));
    case PlyType::Float64:
        break;
    }
    storeRaw(bytes, swapped, value);
}

bool plyParse(std::string_view token, PlyType type, double* value)
{
    if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+')
        token.remove_prefix(1);
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (type == PlyType::Float32) {
        float f;
        const auto [at, ec] = std::from_chars(begin, end, f);
        if (ec != std::errc() || at != end)
            return false;
        *value = f;
        return true;
    }
    if (type == PlyType::Float64) {
        double d;
        const auto [at, ec] = std::from_chars(begin, end, d);
        if (ec != std::errc() || at != end)
            return false;
        *value = d;
        return true;
    }
    long long i = 0;
    const auto [at, ec] = std::from_chars(begin, end, i);
    const Range range = integerRange(type);
    if (ec != std::errc() || at != end || double(i) < range.low || double(i) > range.high)
        return false;
    *value = double(i);
    return true;
}

char* plyPrint(char* out, PlyType type, double value)
{
    char* end = out + plyMaxTokenSize;
    if (type == PlyType::Float32)
        return std::to_chars(out, end, static_cast<float>(value)).ptr;
    if (type == PlyType::Float64)
        return std::to_chars(out, end, value).ptr;
    return std::to_chars(out, end, static_cast<long long>(value)).ptr;
}
