/*
 * Defines the one shared table of entity callbacks.
 */
#include "geometry/geometry_hooks.h"

// Null entries are set before any dynamic initializer runs, so none overwrites hooks filled early.
geometry_hooks g_geometry_hooks;
