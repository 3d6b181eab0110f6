#pragma once

#include <QByteArrayView>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

// The encodings of a PLY file's data and the value types of its properties, with the conversions of one value
// between the binary and the text encodings. Every value of the eight types is exactly a double (the integer
// types have at most 32 bits), so a double carries a value between formats.

enum class PlyFormat
{
    Ascii,
    BinaryLittleEndian,
    BinaryBigEndian
};

enum class PlyType : unsigned char
{
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Float32,
    Float64
};

// Bytes of one value in a binary file.
constexpr std::size_t plyTypeSize(PlyType type)
{
    constexpr std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return sizes[static_cast<int>(type)];
}
constexpr bool plyTypeIsFloat(PlyType type)
{
    return type == PlyType::Float32 || type == PlyType::Float64;
}
constexpr bool plyFormatIsBinary(PlyFormat format)
{
    return format != PlyFormat::Ascii;
}

// The type a header word names (char, int8, uchar, uint8, short, int16, ushort, uint16, int, int32, uint,
// uint32, float, float32, double, float64); empty for any other word.
std::optional<PlyType> plyTypeFromWord(QByteArrayView word);
// The short word of type ("uchar", "float", ...), as the writer spells the properties it appends.
const char* plyTypeWord(PlyType type);

// The format a format line's word names (ascii, binary_little_endian, binary_big_endian); empty otherwise.
std::optional<PlyFormat> plyFormatFromWord(QByteArrayView word);
const char* plyFormatWord(PlyFormat format);

// Whether the values of a binary file of format have the other byte order than this machine.
bool plyFormatIsSwapped(PlyFormat format);

template <typename T> T plyLoadRaw(const char* bytes, bool swapped)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (sizeof(T) > 1) {
        if (swapped) {
            using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                            std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
            Bits bits = std::bit_cast<Bits>(value);
            if constexpr (sizeof(T) == 2)
                bits = __builtin_bswap16(bits);
            else if constexpr (sizeof(T) == 4)
                bits = __builtin_bswap32(bits);
            else
                bits = __builtin_bswap64(bits);
            value = std::bit_cast<T>(bits);
        }
    }
    return value;
}

// The value of type stored at bytes, in this machine's byte order or, with swapped, in the other one.
inline double plyLoad(const char* bytes, PlyType type, bool swapped)
{
    switch (type) {
    case PlyType::Int8:
        return plyLoadRaw<std::int8_t>(bytes, swapped);
    case PlyType::UInt8:
        return plyLoadRaw<std::uint8_t>(bytes, swapped);
    case PlyType::Int16:
        return plyLoadRaw<std::int16_t>(bytes, swapped);
    case PlyType::UInt16:
        return plyLoadRaw<std::uint16_t>(bytes, swapped);
    case PlyType::Int32:
        return plyLoadRaw<std::int32_t>(bytes, swapped);
    case PlyType::UInt32:
        return plyLoadRaw<std::uint32_t>(bytes, swapped);
    case PlyType::Float32:
        return plyLoadRaw<float>(bytes, swapped);
    case PlyType::Float64:
        break;
    }
    return plyLoadRaw<double>(bytes, swapped);
}
// Stores value (which type can hold: an integer in range for an integer type) at bytes.
void plyStore(char* bytes, PlyType type, bool swapped, double value);

// The value of a text token of type: an integer in the type's range, or a number for a float type ("nan" and
// "inf" included, a leading '+' allowed). False for anything else, the value then untouched.
bool plyParse(std::string_view token, PlyType type, double* value);
// Prints value of type at out as the shortest text plyParse reads back to the same value; returns the end.
// out must have room for plyMaxTokenSize characters.
char* plyPrint(char* out, PlyType type, double value);
inline constexpr std::size_t plyMaxTokenSize = 32;
