#pragma once

// Case and character helpers for zero-terminated names. The byte 0xFF is never changed.

// The C locale's white space (space, tab, newline, vertical tab, form feed, return), any locale.
inline bool is_space(int c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lower-cases the string in place; returns it.
char* strlwr(char* s);
// Upper-cases the string in place; returns it.
char* strupr(char* s);
// Compares without regard to case, the characters as signed bytes (so bytes from 0x80 sort
// before ASCII): -1, 0 or 1; a string that is a prefix of the other sorts first.
int stricmp(const char* a, const char* b);
