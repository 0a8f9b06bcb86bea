// schedsim --explain in the classic run. Every task is there from the start, so the whole run
// follows from the order of the list: that order is what is explained, once, before the first
// slice.
#include "explain.h"

#include <cstdio>

static bool explaining = false;

void start_explaining() {
    explaining = true;
}

static int key_of(QueuePtr q, order_key key) {
    return key == KEY_LENGTH ? q->length : q->priority;
}

void explain_order(const char *policy, QueuePtr list, order_key key, int quantum) {
    if (!explaining)
        return;
    static const char *const why[] = {"the list order", "shortest length first",
                                      "smallest priority number first"};
    printf("# %s order:", policy);
    for (QueuePtr q = list; q != nullptr; q = q->next) {
        printf(" %s", q->name);
        if (key != KEY_NONE)
            printf(" (%d)", key_of(q, key));
        printf(q->next != nullptr ? "," : "\n");
    }
    // Runs of equal keys: the sort puts them in its own tie order (1st, last, 2nd, ...).
    for (QueuePtr q = list; key != KEY_NONE && q != nullptr;) {
        QueuePtr r = q->next;
        int n = 1;
        for (; r != nullptr && key_of(r, key) == key_of(q, key); r = r->next)
            ++n;
        if (n > 1) {
            printf("# tie at %d:", key_of(q, key));
            for (QueuePtr t = q; t != r; t = t->next)
                printf(" %s%s", t->name, t->next != r ? "," : "");
            printf(" (the sort's tie order, not the input order)\n");
        }
        q = r;
    }
    printf("# %s: ", why[key]);
    if (policy[0] == 'r')
        printf("every round gives each unfinished task, in this order, a slice of %s\n",
               quantum == 0 ? "its whole length (quantum 0)" : "at most the quantum");
    else if (quantum != 0)
        printf("each task gets one slice of at most %d, and a longer one never finishes\n",
               quantum);
    else
        printf("each task runs to its end (quantum 0)\n");
}
