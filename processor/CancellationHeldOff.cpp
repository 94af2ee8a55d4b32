#include "processor/CancellationHeldOff.h"

#include <pthread.h>

CancellationMode holdOffCancellation()
{
    // The deferred type comes first: glibc's cancellation signal handler looks only at the
    // type, so a signal sent just before the state was disabled would still cancel inside
    // the block. Disabling the state as well keeps any cancellation point in it harmless.
    CancellationMode previous;
    pthread_setcanceltype (PTHREAD_CANCEL_DEFERRED, &previous.type);
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous.state);
    return previous;
}

void allowCancellation (CancellationMode previous)
{
    pthread_setcancelstate (previous.state, nullptr);
    // With a cancellation pending and the asynchronous type, this call does not return.
    pthread_setcanceltype (previous.type, nullptr);
}
