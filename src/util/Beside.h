#pragma once

#include <QThreadPool>

#include <exception>
#include <future>
#include <memory>
#include <type_traits>

namespace corvantis::Beside {

// The threads short work beside a write runs on (hashing a document, syncing a folder, reading
// the index on another connection): kept between writes, since starting a thread of its own for
// each cost the writer more than the work it handed off. Apart from the shared pool, so work
// queued there by others never holds a writer up.
QThreadPool& pool();

// Runs `work` on that pool; its result, or what it threw, comes through the future. Letting go
// of the future does not wait for the work, which ends on its own.
template <typename T, typename Work>
std::shared_future<T> run(Work work)
{
    auto promise = std::make_shared<std::promise<T>>();
    std::shared_future<T> result = promise->get_future().share();
    const auto fill = [promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    };
    pool().start(fill);
    return result;
}

// Lets go of `value` on that pool. The last hold on a document's lines, let go of, writes to
// every line's count: on the writer's thread that was thousands of waits on memory, half a
// millisecond of a one-line write.
template <typename T>
void letGo(T value)
{
    pool().start([held = std::move(value)] {});
}

} // namespace corvantis::Beside
