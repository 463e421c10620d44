#pragma once
// Log lines of the shared helpers. They go to the engine log through PutLog: the library's
// copy of these helpers calls it directly, the program's copy through the library's export.

// Formats a message (printf style) and writes it with the calling function's name and line.
void common_log(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define COMMON_LOG(...) common_log(__func__, __LINE__, __VA_ARGS__)
