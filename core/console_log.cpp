/*
 * Accepts a format and its arguments and does nothing with them.
 */
#include "core/console_log.h"

void console_log(const char*, ...) {}
