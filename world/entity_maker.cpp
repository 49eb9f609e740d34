/*
 * Defines the shared maker pointer, null until a maker is installed.
 */
#include "world/entity_maker.h"

entity_maker* g_entity_maker = nullptr;
