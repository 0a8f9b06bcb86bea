// The textbook mode's run: the task list read into textbook tasks and handed to the engine.
#pragma once

#include "schedsim_options.h"

// Reads the rest of the task list, checks it for the textbook mode and runs it under o.
void run_textbook_list(const schedsim_options *o);
