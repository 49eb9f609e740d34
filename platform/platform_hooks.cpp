/*
 * Defines the one shared hook table, whose pointers all start null.
 */
#include "platform/platform_hooks.h"

platform_hooks g_platform_hooks;
