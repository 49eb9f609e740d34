#pragma once

// Gives the entity library its calls into the AI.
void hook_up_script_ai();
