// The task list of the textbook mode: read whole, checked line by line (nothing is printed before
// the whole list has been read and found good), then run by the engine in textbook.cpp.
#include "textbook_list.h"

#include "schedsim.h"
#include "task_reader.h"
#include "textbook.h"

#include <cstdlib>

void run_textbook_list(const schedsim_options *o) {
    textbook_task *tasks = nullptr;
    size_t count = 0, room = 0;
    bool tickets = o->policy == TB_LOTTERY || o->policy == TB_STRIDE;
    task_line t;
    while (next_task_line(&t)) {
        if (t.length < 0)
            bad_task_line(t.number, "the length must not be negative");
        // Without -a every task arrives at 0 and does no I/O: those fields are not looked at.
        if (o->arrivals && t.arrival < 0)
            bad_task_line(t.number, "the arrival time must not be negative");
        if (o->arrivals && t.io_numbers == 1)
            bad_task_line(t.number, "want two numbers after the priority (FREQ TIME) or none");
        if (o->arrivals && (t.io_every < 0 || t.io_time < 0))
            bad_task_line(t.number, "the I/O numbers (FREQ TIME) must not be negative");
        if (tickets && t.priority < 1)
            bad_task_line(t.number, "lottery and stride need 1 or more tickets (the priority)");
        if (count == room) {
            room = room == 0 ? 1024 : 2 * room;
            void *more = realloc(tasks, room * sizeof(textbook_task));
            if (more == nullptr)
                die("schedsim: not enough memory for the task list");
            tasks = static_cast<textbook_task *>(more);
        }
        char *name = copy_task_name(&t);
        if (name == nullptr)
            die("Can't allocate name\n"); // a newline of its own and die's: as in the classic run
        bool io = o->arrivals && t.io_every > 0;
        tasks[count++] = {name,       o->arrivals ? t.arrival : 0, t.length,
                          t.priority, io ? t.io_every : 0,         io ? t.io_time : 0};
    }
    textbook_options options = {o->policy, o->quantum, o->levels,         o->quanta, o->allot,
                                o->boost,  o->seed,    o->arrivals_first, o->explain};
    run_textbook(tasks, count, &options);
    free(tasks);
}
