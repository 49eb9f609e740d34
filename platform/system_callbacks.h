#pragma once

#include "platform/gfx/vrx_system.h"
#include "platform/sound/sox_system.h"

// What the media libraries are given to reach files, memory, reports and the fatal stop.
int read_file(const char* path, vrxFileBuf* buf, unsigned int);
void release_file(vrxFileBuf* buf);
[[noreturn]] void critical_error(const char* message);
void debug_print_text(const char*);
// Non-zero flags ask for 32-byte alignment; the first call creates the heap.
void* mem_alloc(unsigned int size, unsigned int flags);
// Frees through the heap; null is ignored (core's mem_free).
void mem_free(void* p);
void system_idle();

vrxSystemCallbackStruct vrx_system_callbacks();
soxSystemCallbackStruct sox_system_callbacks();

// The handler of processor exceptions, installed only for smoke tests.
[[noreturn]] void processor_exception_handler(unsigned short error, void* context);
