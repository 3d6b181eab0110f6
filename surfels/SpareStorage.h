#pragma once

#include <mutex>
#include <utility>

// Storage that one user leaves for the next: a finished polygonization or mesh leaves its buffers here, and
// the next one of the process takes them with their capacity, because fresh memory costs a page fault for
// every 4 KB first written, as much as the work on a small grid. Holds one T (a default T at first);
// thread-safe, so that polygonizers on several threads at once each take and leave whole buffers.
template <typename T> class SpareStorage final
{
public:
    // The one spare T of the process, made at first use.
    static SpareStorage& getInstance()
    {
        static SpareStorage spare;
        return spare;
    }

    // Keeps left as the spare and returns the spare there was.
    T exchange(T left)
    {
        std::lock_guard lock(mutex);
        std::swap(spare, left);
        return left;
    }

private:
    std::mutex mutex;
    T spare{};
};
