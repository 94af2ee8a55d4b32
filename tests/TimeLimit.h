#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

/** Runs the call on a thread of its own and waits for it at most the time limit, so that a
    call that hangs fails its test instead of blocking the run. A call that does not end
    is left behind; the test has failed by then. */
template <typename Call>
auto finishedWithin (std::chrono::seconds limit, Call call) -> std::optional<decltype (call())>
{
    using Result = decltype (call());
    auto promise = std::make_shared<std::promise<Result>>();
    auto result = promise->get_future();
    std::thread ([promise, call]() mutable { promise->set_value (call()); }).detach();
    if (result.wait_for (limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}
