// Asking early for the names of the tasks a few places ahead in a list (names_ahead.cpp).
#pragma once

#include "schedsim.h"

// A cursor that runs a few records ahead of a walk along a list.
struct names_ahead {
    QueuePtr at;
};

// Starts ahead of a walk from the first record of list.
void names_ahead_start(names_ahead *a, QueuePtr list);
// One step of the walk: asks for the name of the record a few places ahead.
void names_ahead_step(names_ahead *a);
