#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Renders the stage's pictures on a thread of its own and hands each finished result to
    the message thread, so that the window goes on painting the old pictures meanwhile.
    One render counts at a time: starting another, or cancelling, abandons the one under
    way, which then delivers nothing. */
class LayerRenderThread : private juce::AsyncUpdater
{
public:
    /** What a finished render hands over; runs on the message thread. */
    using Delivery = std::function<void()>;
    /** The render itself, which may stop early once it is told it has been abandoned; an
        empty delivery hands nothing over. */
    using Render = std::function<Delivery (const std::function<bool()>& abandoned)>;

    LayerRenderThread();
    ~LayerRenderThread() override;

    void start (Render render);
    void cancel();

    /** Waits up to the time for the render under way and hands its result over at once,
        for callers that run no message loop. False when it did not finish in time. */
    bool deliverWhenDone (int timeoutMilliseconds);

private:
    void handleAsyncUpdate() override;

    std::atomic<int> generation{ 0 };
    juce::CriticalSection lock;
    Delivery finished; // guarded by lock
    juce::ThreadPool pool{ juce::ThreadPoolOptions{}
                               .withThreadName ("Stage layers")
                               .withNumberOfThreads (1)
                               .withDesiredThreadPriority (juce::Thread::Priority::low) };
};
