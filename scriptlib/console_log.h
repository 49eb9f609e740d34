#pragma once

// The debug console's log: it discards what it is given.
void console_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
