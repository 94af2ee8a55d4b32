#include "processor/CancellationHeldOff.h"

#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
/** The signal through which glibc cancels a thread asynchronously. Its handler does not
    look at the cancellation state again, so a signal sent just before the state was set
    would still cancel inside the block; blocked, it waits for the block's end. glibc keeps
    its own signals out of sigprocmask's sets, hence the system call itself. */
constexpr int cancellationSignal = 32;
constexpr uint64_t cancellationSignalMask = uint64_t{ 1 } << (cancellationSignal - 1);

void changeSignalMask (int how, uint64_t mask)
{
    syscall (SYS_rt_sigprocmask, how, &mask, nullptr, sizeof (mask));
}
} // namespace

int holdOffCancellation()
{
    changeSignalMask (SIG_BLOCK, cancellationSignalMask);
    int previousState = 0;
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previousState);
    return previousState;
}

void allowCancellation (int previousState)
{
    // With a cancellation pending and the asynchronous type, neither call may return.
    pthread_setcancelstate (previousState, nullptr);
    changeSignalMask (SIG_UNBLOCK, cancellationSignalMask);
}
