#include "processor/CancellationHeldOff.h"

#include <pthread.h>

int holdOffCancellation()
{
    int previousState = 0;
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previousState);
    return previousState;
}

void allowCancellation (int previousState)
{
    // With a cancellation pending and the asynchronous type, this call does not return.
    pthread_setcancelstate (previousState, nullptr);
}
