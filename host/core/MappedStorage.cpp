#include "MappedStorage.h"

#include <algorithm>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The smallest mapping: smaller buffers are not worth a mapping of their own.
constexpr std::size_t minimumSize = std::size_t(64) << 10;

std::size_t pageSize()
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t wholePages(std::size_t bytes)
{
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

MappedStorage::~MappedStorage()
{
    if (bytes)
        munmap(bytes, size);
}

MappedStorage::MappedStorage(MappedStorage&& other) noexcept
{
    swap(other);
}

MappedStorage& MappedStorage::operator=(MappedStorage&& other) noexcept
{
    MappedStorage gone(std::move(other));
    swap(gone);
    return *this;
}

void MappedStorage::swap(MappedStorage& other) noexcept
{
    std::swap(bytes, other.bytes);
    std::swap(size, other.size);
    std::swap(reached, other.reached);
}

void MappedStorage::grow(std::size_t needed)
{
    if (needed <= size)
        return;
    const std::size_t larger = wholePages(std::max({needed, 2 * size, minimumSize}));
    // The pages move to the larger mapping as they are; the ones never touched cost nothing on either side.
    void* moved = bytes ? mremap(bytes, size, larger, MREMAP_MAYMOVE)
                        : mmap(nullptr, larger, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    bytes = static_cast<char*>(moved);
    size = larger;
}

void MappedStorage::endFill(std::size_t used)
{
    used = std::min(used, size);
    reached = std::max(reached, used);
    const std::size_t kept = std::min(size, wholePages(used + used / 8));
    if (reached <= kept)
        return;
    // MADV_DONTNEED frees the pages at once, so that the process's resident size shows it.
    madvise(bytes + kept, reached - kept, MADV_DONTNEED);
    reached = kept;
}
