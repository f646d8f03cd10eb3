// A function over a list of items on several threads, its results handed
// back one by one in the items' order: for work whose output must read as if
// it were done in turn (recover's lines for a folder of files).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace varnholt::cli {

// Calls work(i) for each i in [0, count) on `threads` threads (on the
// calling thread alone when threads is 0) and take(i, result) on the calling
// thread in order of i. The workers run at most `ahead` items past the one
// take last had, so memory stays bounded on any count. take returns false
// to stop: no later item is taken and the workers stop after the ones they
// hold. An exception from work is thrown from this call in its item's turn.
template <class Work, class Take>
void OrderedParallelMap(std::size_t count, std::size_t threads, std::size_t ahead, Work work,
                        Take take) {
    using Result = decltype(work(std::size_t{}));
    if (ahead == 0)
        ahead = 1; // the next item is always allowed, or nothing would run
    if (threads == 0) {
        for (std::size_t i = 0; i < count; ++i)
            if (!take(i, work(i)))
                return;
        return;
    }
    struct Slot {
        std::optional<Result> Value;
        std::exception_ptr Error;
        bool Ready = false;
    };
    std::vector<Slot> slots(count);
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0, taken = 0;
    bool stop = false;
    const auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || next >= count || next < taken + ahead; });
                if (stop || next >= count)
                    return;
                i = next++;
            }
            Slot slot;
            try {
                slot.Value.emplace(work(i));
            } catch (...) {
                slot.Error = std::current_exception();
            }
            slot.Ready = true;
            std::lock_guard<std::mutex> hold(lock);
            slots[i] = std::move(slot);
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    // Joins the workers however this call ends.
    struct Joiner {
        std::vector<std::thread>& Pool;
        std::mutex& Lock;
        std::condition_variable& Changed;
        bool& Stop;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> hold(Lock);
                Stop = true;
            }
            Changed.notify_all();
            for (std::thread& t : Pool)
                t.join();
        }
    } joiner{pool, lock, changed, stop};
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (std::size_t i = 0; i < count; ++i) {
        Slot slot;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return slots[i].Ready; });
            slot = std::move(slots[i]);
        }
        if (slot.Error)
            std::rethrow_exception(slot.Error);
        if (!take(i, std::move(*slot.Value)))
            return;
        {
            std::lock_guard<std::mutex> hold(lock);
            taken = i + 1;
        }
        changed.notify_all();
    }
}

} // namespace varnholt::cli
