// Text conversion between UTF-16 and the system ANSI code page. Off Windows the ANSI code
// page is Windows-1252, converted both ways as Windows converts it: the five bytes that
// code page leaves undefined map to the C1 controls, and characters it lacks become '?'.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// Converts `units` UTF-16 units (-1: up to and including a zero unit) into at most
// `capacity` bytes. Returns the bytes written, or 0 when the output does not fit or the
// input is empty. With capacity 0, returns the bytes needed without writing.
int wideToAnsi(const char16_t* text, int units, char* out, int capacity);
// Converts `bytes` ANSI bytes (-1: up to and including a zero byte) into at most
// `capacity` UTF-16 units. Returns the units written, or 0 when they do not fit or the
// input is empty. With capacity 0, returns the units needed without writing.
int ansiToWide(const char* text, int bytes, char16_t* out, int capacity);
// Number of units before the first zero unit.
int wideLength(const char16_t* text);
// Case-sensitive comparison of two zero-terminated ANSI texts: <0, 0 or >0.
int compareAnsi(const char* left, const char* right);

}  // namespace cssfilter::platform
