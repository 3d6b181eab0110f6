#pragma once

#include <cstdint>
#include <functional>

// Turns the steps done of one stage of a task into percentages for a progress callback: each percentage above
// `from` up to `to` at most once and rising, so that a status bar is not flooded and the stages of a task
// follow one another (the task reports its 0 itself). An empty callback costs a comparison.
class PlyProgress final
{
public:
    PlyProgress(const std::function<void(int)>& callback_, std::uint64_t total_, int from_ = 0, int to_ = 100)
        : callback(callback_), total(total_), from(from_), to(to_), last(from_)
    {
    }

    void reach(std::uint64_t done)
    {
        if (!callback)
            return;
        const int percent = total == 0 ? to : from + int(double(done) / double(total) * (to - from));
        if (percent > last) {
            last = percent;
            callback(percent);
        }
    }
    void finish() { reach(total); }

private:
    const std::function<void(int)>& callback;
    std::uint64_t total;
    int from, to;
    int last;
};
