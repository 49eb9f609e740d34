#pragma once

#include <cstdint>

// The words of the development host's mail protocol.
extern const char* const g_com_commands[4];
// The call-stack words the report prints, from the last down.
extern std::uint32_t g_call_stack[15];

// Writes the crash report, naming the level the platform hooks give, to the debug console,
// framed as a mail for the development host. Allocates nothing and makes only signal-safe calls: it runs in a fault's context.
void exception_handle();
// The mail address the report goes to, a developer setting; empty by default.
void set_exception_recipient(const char* address);
