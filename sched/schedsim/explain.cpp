// schedsim --explain in the classic run. Every task is there from the start, so the whole run
// follows from the order of the list: that order is what is explained, once, before the first
// slice.
#include "explain.h"

#include "trace.h"

#include <cstdio>

static trace_out *explaining = nullptr; // the trace, once --explain is given

void start_explaining(trace_out *out) {
    explaining = out;
}

static int key_of(QueuePtr q, order_key key) {
    return key == KEY_LENGTH ? q->length : q->priority;
}

void explain_order(const char *policy, QueuePtr list, order_key key, int quantum) {
    if (explaining == nullptr)
        return;
    static const char *const why[] = {"the list order", "shortest length first",
                                      "smallest priority number first"};
    trace_printf(explaining, "# %s order:", policy);
    for (QueuePtr q = list; q != nullptr; q = q->next) {
        trace_printf(explaining, " %s", q->name);
        if (key != KEY_NONE)
            trace_printf(explaining, " (%d)", key_of(q, key));
        trace_printf(explaining, "%s", q->next != nullptr ? "," : "\n");
    }
    // Runs of equal keys: the sort puts them in its own tie order (1st, last, 2nd, ...).
    for (QueuePtr q = list; key != KEY_NONE && q != nullptr;) {
        QueuePtr r = q->next;
        int n = 1;
        for (; r != nullptr && key_of(r, key) == key_of(q, key); r = r->next)
            ++n;
        if (n > 1) {
            trace_printf(explaining, "# tie at %d:", key_of(q, key));
            for (QueuePtr t = q; t != r; t = t->next)
                trace_printf(explaining, " %s%s", t->name, t->next != r ? "," : "");
            trace_printf(explaining, " (the sort's tie order, not the input order)\n");
        }
        q = r;
    }
    trace_printf(explaining, "# %s: ", why[key]);
    if (policy[0] == 'r')
        trace_printf(explaining,
                     "every round gives each unfinished task, in this order, a slice of %s\n",
                     quantum == 0 ? "its whole length (quantum 0)" : "at most the quantum");
    else if (quantum != 0)
        trace_printf(explaining,
                     "each task gets one slice of at most %d, and a longer one never finishes\n",
                     quantum);
    else
        trace_printf(explaining, "each task runs to its end (quantum 0)\n");
}
