#pragma once

#include <cstddef>

// Bytes in an anonymous memory mapping of their own, for a large buffer that is filled anew over and over,
// such as a renderer's lists of splats. It grows without copying (the kernel moves its pages), and after each
// fill it gives back the pages past what that fill used, so that what it holds in memory follows the last
// fill rather than the largest fill ever. Memory given back reads as zero when touched again. The storage
// owns its mapping (a moved-from storage is empty); not thread-safe.
class MappedStorage final
{
public:
    MappedStorage() = default;
    ~MappedStorage();
    MappedStorage(MappedStorage&& other) noexcept;
    MappedStorage& operator=(MappedStorage&& other) noexcept;
    MappedStorage(const MappedStorage&) = delete;
    MappedStorage& operator=(const MappedStorage&) = delete;

    // The first capacity() bytes, page-aligned; null before the first grow.
    char* data() const { return bytes; }
    // Bytes that may be written: a whole number of pages.
    std::size_t capacity() const { return size; }

    // Makes capacity() at least needed, keeping the bytes held (at least doubling, so that a buffer filled a
    // little at a time grows a logarithmic number of times). Throws std::bad_alloc, the storage as it was,
    // when the system refuses.
    void grow(std::size_t needed);
    // Ends a fill that wrote no byte past the first used ones: gives back the pages past those bytes and a
    // margin of an eighth more, where some fill since the last one may have brought them into memory.
    void endFill(std::size_t used);
    // The bytes from the start that may be in memory: as far as fills reached, less what endFill gave back.
    std::size_t reachedBytes() const { return reached; }

private:
    void swap(MappedStorage& other) noexcept;

    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t reached = 0;
};
