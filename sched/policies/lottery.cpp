// lottery: before each slice of at most the quantum, one draw picks a winning ticket among the
// ready tasks' tickets (the priority field), counted over the ready tasks in list order.
#include "draws.h"
#include "policy.h"
#include "ready_tickets.h"

#include <cstdlib>

struct lottery_state {
    const run_view *run;
    ready_tickets tickets; // of the ready tasks, by list position
    uint64_t draws;        // the generator's state
};

static void *lottery_start(const run_view *run) {
    lottery_state *s = static_cast<lottery_state *>(lab_alloc(1, sizeof(lottery_state)));
    s->run = run;
    tickets_init(&s->tickets, run->count);
    // The seed is only the starting point: each draw advances this copy, so the same seed and the
    // same sequence of ready sets give the same schedule.
    s->draws = run->settings->seed;
    return s;
}

// Also serves as put_back. The list position, not the task number, fixes where the task's tickets
// lie in the count.
static void lottery_join(void *p, int t) {
    lottery_state *s = static_cast<lottery_state *>(p);
    tickets_join(&s->tickets, s->run->task[t].input_pos, t, s->run->task[t].priority);
}

static int lottery_choose(void *p) {
    lottery_state *s = static_cast<lottery_state *>(p);
    int64_t total = s->tickets.total;
    // The remainder is taken unsigned and lies in 0 to total - 1, so at least one ticket must be
    // in play. With tickets 10 and 20 in list order, a draw of 47 gives 47 % 30 = 17, inside the
    // second task's 10 to 29.
    int64_t winner = static_cast<int64_t>(next_draw(&s->draws) % static_cast<uint64_t>(total));
    int pos = tickets_find(&s->tickets, winner);
    int t = s->tickets.holder[pos].task;
    if (s->run->settings->explain) {
        const run_task *k = &s->run->task[t];
        long long first = tickets_before(&s->tickets, pos);
        say(s->run, s->run->now, "%s runs: ticket %lld of %lld drawn (%s holds %lld to %lld)",
            k->name, static_cast<long long>(winner), static_cast<long long>(total), k->name, first,
            first + k->priority - 1);
    }
    // A running task holds no tickets, so one that finishes or starts I/O needs no further
    // removal; put_back enters it again otherwise.
    tickets_leave(&s->tickets, pos);
    return t;
}

// The same for every task: more tickets win more slices, not longer ones.
static int64_t lottery_limit(void *p, int) {
    return static_cast<lottery_state *>(p)->run->settings->quantum;
}

static void lottery_stop(void *p) {
    lottery_state *s = static_cast<lottery_state *>(p);
    tickets_free(&s->tickets);
    free(s);
}

static const char *const lottery_options[] = {"seed", nullptr};

extern const sched_policy lottery_policy = {
    .name = "lottery",
    .rule = "lottery: before each slice of at most the quantum a ticket is drawn among the ready\n"
            "tasks' tickets (the priority field, 1 or more).",
    .classic = false,
    .quantum = QUANTUM_NEEDED,
    .preemptive = false,
    .priority = PRIORITY_TICKETS,
    .options = lottery_options,
    .multiprocessor = false,
    .start = lottery_start,
    .join = lottery_join,
    .put_back = lottery_join,
    .choose = lottery_choose,
    .limit = lottery_limit,
    .preempts = nullptr,
    .slice_ended = nullptr,
    .next_timer = nullptr,
    .timer = nullptr,
    .stop = lottery_stop,
};
