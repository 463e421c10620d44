#pragma once
// The stream helpers through which the configuration report and the monitoring backup text are
// written. A null stream stands for standard output.
#include <cstdio>

#include "platform/export.h"

extern "C" {

// Opens name with a mode of the standard I/O library ("w", "r", ...) into *stream.
// 0; -1 (logged) with *stream null. A file opened for writing ("w...") is created 0600 under a
// temporary name and replaces name (a link planted there included, never followed) only when
// file_close finds it written whole.
HALWICK_EXPORT int file_open(FILE** stream, const char* name, const char* mode);

// Closes the stream, putting a file opened for writing in place. 0; -1 (logged) when the text
// could not be written whole or put in place (a full disk), the old file then left as it was. A
// null stream is ignored (0).
HALWICK_EXPORT int file_close(FILE* stream);

// Writes the text as it stands (never as a format, no line end added) to the stream, or to
// standard output when the stream is null.
HALWICK_EXPORT void put_Data(const char* text, FILE* stream);

}  // extern "C"
