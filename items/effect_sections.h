#pragma once

#include "core/stringx.h"

class cached_special_effect;
class chunk_file;

// Helpers of the weapons' entity-file sections.

// Reports a word the section does not know, naming the file and the section.
void report_unknown_keyword(chunk_file& f, const stringx& word, const char* section);
// A count from the file above its limit is reported with the file's name and cut to it.
int bounded_count(chunk_file& f, const char* keyword, int value, int limit);
// "effect", "script", "cache" (cut at max_cache) and "lifetime"; false for any other word.
bool read_effect_keyword(chunk_file& f, const stringx& word, cached_special_effect& fx, int max_cache);
// The effect's kind preloaded, a sample taken and put away, then its cache filled; nothing
// without an effect name.
void prepare_effect(cached_special_effect& fx);
