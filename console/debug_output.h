#pragma once

#include <cstddef>

// The console's debug output, which the development host shows: standard error here.
// Everything the engine reports ends up here, so switching it off silences the engine
// (fuzz targets do) while sanitizer and crash reports, written elsewhere, still print.
namespace console::debug_output {

void write(const char* text, std::size_t length);
// Straight to the output, unbuffered and allocating nothing: safe in a signal handler.
void write_unbuffered(const char* text, std::size_t length);
// The same whether the output is switched on or not (panics).
void write_always(const char* text, std::size_t length);
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_enabled(bool on);
bool enabled();

}
