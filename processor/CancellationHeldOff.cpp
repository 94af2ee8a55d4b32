#include "processor/CancellationHeldOff.h"

#include <pthread.h>

CancellationHeldOff::CancellationHeldOff()
{
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previousState);
}

CancellationHeldOff::~CancellationHeldOff() noexcept (false)
{
    // With a cancellation pending and the asynchronous type, this call does not return.
    pthread_setcancelstate (previousState, nullptr);
}
