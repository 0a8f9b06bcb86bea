// schedsim --explain in the classic run: the order in which a policy runs the list, and its ties.
#pragma once

#include "schedsim.h"

enum order_key { KEY_NONE, KEY_LENGTH, KEY_PRIORITY };

struct trace_out;

// Switches the explanation on (--explain), into the trace out; until then explain_order prints
// nothing.
void start_explaining(trace_out *out);

// Prints, as "#" lines that readers of the trace skip, the order of list (already in the order
// the policy runs it), each task with its key, the runs of equal keys and the tie order they came
// out in, and what the quantum does under the policy.
void explain_order(const char *policy, QueuePtr list, order_key key, int quantum);
