#pragma once

// The global script functions that exist so far: waiting by time and by frame.
void register_global_library();
