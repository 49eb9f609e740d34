#pragma once

// Builds and prints the crash report: the current level so far.
void exception_handle();
// The level named in the report, remembered at unload.
void set_exception_level_name(const char* name);
