/*
 * Defines one global load state, starting with an empty queue at index 0.
 */
#include "io/load_queue.h"

SLoadState loadState;
