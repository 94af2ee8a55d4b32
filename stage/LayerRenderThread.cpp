/*
 * Runs a render on a single pool thread and delivers its result on the message thread. Each start
 * or cancel raises a generation number; a job remembers the number it began with and gives up once
 * the two differ. The result waits in a slot under the lock until the async update takes it out
 * and runs it.
 */
#include "stage/LayerRenderThread.h"

namespace
{
/** Long enough for the largest render to reach its next stopping point. */
constexpr int shutdownTimeoutMilliseconds = 10000;
} // namespace

LayerRenderThread::LayerRenderThread() = default;

LayerRenderThread::~LayerRenderThread()
{
    cancel();
    pool.removeAllJobs (true, shutdownTimeoutMilliseconds);
}

void LayerRenderThread::start (Render render)
{
    cancel();
    const int mine = generation.load();
    pool.addJob (
        [this, mine, render = std::move (render)]
        {
            const std::function<bool()> abandoned = [this, mine] { return generation.load() != mine; };
            if (abandoned()) // overtaken while it waited for the thread
                return;
            auto delivery = render (abandoned);
            if (delivery == nullptr)
                return;
            {
                // Checked and stored under one lock: cancel raises the number before it locks to
                // clear the slot, so a stale result is either refused here or wiped there.
                const juce::ScopedLock sl (lock);
                if (abandoned())
                    return;
                finished = std::move (delivery);
            }
            triggerAsyncUpdate();
        });
}

void LayerRenderThread::cancel()
{
    ++generation;
    {
        const juce::ScopedLock sl (lock);
        finished = nullptr;
    }
    cancelPendingUpdate();
}

bool LayerRenderThread::deliverWhenDone (int timeoutMilliseconds)
{
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    while (pool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);
    handleUpdateNowIfNeeded();
    return pool.getNumJobs() == 0;
}

void LayerRenderThread::handleAsyncUpdate()
{
    Delivery delivery;
    {
        const juce::ScopedLock sl (lock);
        std::swap (delivery, finished);
    }
    if (delivery != nullptr)
        delivery();
}
