#pragma once

#include "ai/ai_hooks.h"
#include "script/global_library.h"

#include <cstdint>
#include <span>
#include <vector>

class stringx;

// The AI library: "ai_add_cue(vector3d,entity,num,num,num,num,str,num)" and "ai_kill_cue(num)".
void register_ai_lib();
// Those functions in registration order.
std::span<const library_entry> ai_library_entries();

// Starts the level script's function of that full signature on the global object's instance
// in a new thread, its arguments pushed in order (entities as their script handles), to
// first run at the next script pass; the thread's id, 0 when no script is loaded or it has
// no such function.
uint32_t start_ai_script_function(const stringx& signature, const std::vector<script_call_arg>& args);
// Whether the level script's instance still runs a thread of that id.
bool ai_script_thread_running(uint32_t id);
