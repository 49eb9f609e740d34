#pragma once

#include <filesystem>

// The development host's file interface. The host is a directory given at start; with
// none, every call fails as it does on the console. Paths are relative to it and never
// leave it. Handles are small non-negative numbers; -1 means no file.
namespace console::host {

enum class origin { start = 0, current = 1, end = 2 };

// An empty path means no host.
void set_root(const std::filesystem::path& root);
bool attached();

int create(const char* path);  // for writing, emptied
int open(const char* path);    // for reading
int read(int handle, void* buffer, int count);
int write(int handle, const void* data, int count);
// Returns the new position or -1.
int seek(int handle, int offset, origin from);
int size(int handle);
void close(int handle);

}  // namespace console::host
