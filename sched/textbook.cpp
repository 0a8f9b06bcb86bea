// PLACEHOLDER so that the tree links until the engine lands; the engine's author replaces this file.
#include "textbook.h"
#include "schedsim.h"
void run_textbook(const textbook_task *, size_t, const textbook_options *) {
    die("schedsim: the textbook mode is not built yet");
}
