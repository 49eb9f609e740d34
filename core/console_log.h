#pragma once

// The in-game console's log. This program has no console: the line is discarded.
void console_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
