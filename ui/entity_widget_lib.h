#pragma once

#include "script/global_library.h"

#include <span>

// "entity_widget": a widget that shows a live entity in the interface. Registers the type
// (a kind of "widget", which must exist), "create_entity_widget(str)" and the type's five
// functions; a value that is null, stale or no entity widget is reported and ignored.
void register_entity_widget_lib();

std::span<const library_entry> entity_widget_library_entries();
