#pragma once

class stringx;

// Reports print on the debug output and return; play goes on.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const stringx& text);
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const stringx& text);

// Plain debug text, not counted as a report.
void vrxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
