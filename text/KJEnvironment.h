#pragma once

#include <cstdint>

class cIVXString;

// Environment, application path, locale and memory fills.

// Copies the value of the process environment variable `name` into `buffer` with a terminating zero and
// returns its length. When `size` cannot hold the value and its terminator, nothing is written and the
// result is the size needed, terminator included. 0 when the variable is not set (or is empty).
// The environment functions serialise against each other; other code that changes the environment
// while they run (setenv, putenv) is not covered.
uint32_t KJGetEnvironmentVariable(const char* name, char* buffer, uint32_t size);
// Sets the process environment variable `name` to `value`, or removes it when `value` is null. False for
// a null or empty name, a name holding '=', or when the environment cannot grow.
bool KJSetEnvironmentVariable(const char* name, const char* value);

// Replaces `path` with the full path of the running program and returns its length; 0, with `path`
// untouched, when the path cannot be read.
uint32_t KJGetCurrentAppPath(cIVXString& path);
// The same into `buffer`: the length when the path and a terminating zero fit in `size` bytes, else 0
// with nothing written.
uint32_t KJGetCurrentAppPath(char* buffer, uint32_t size);

// Sets the run-time library's locale for `category` (LC_ALL, LC_NUMERIC …) and returns what setlocale
// returns. The cached system code page is computed again afterwards. Not thread-safe, as setlocale.
char* KJSetlocaleA(int category, const char* locale);

// Fill exactly `count` units with the value; the destination needs no alignment.
void memset8(void* destination, unsigned char value, uint32_t count);
void memset16(void* destination, uint16_t value, uint32_t count);
void memset32(void* destination, uint32_t value, uint32_t count);
