#pragma once

#include <string>
#include <string_view>

class stringx;

// Reports print on the debug output and return; play goes on. Bytes of the text that a
// terminal would act on (controls, bytes above 0x7E) print as \xNN, so texts quoted from
// data never reach the terminal raw.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const stringx& text);
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const stringx& text);

// Errors and warnings reported since the start, or since the counts were last reset.
int reported_errors();
int reported_warnings();
void reset_report_counts();

// The text as reports show it: bytes a terminal would act on (a zero byte too) written as \xNN.
std::string escaped(std::string_view text);

// Plain debug text, not counted as a report; cut at 511 characters.
void vrxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
