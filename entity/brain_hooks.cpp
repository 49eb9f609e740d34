/*
 * Holds the single table of brain calls, each pointer null until filled in.
 */
#include "entity/brain_hooks.h"

brain_hooks g_brain_hooks;
