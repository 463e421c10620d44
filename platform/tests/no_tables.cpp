#include "platform/export.h"

// A library that carries no resource tables.
extern "C" HALWICK_EXPORT int hwres_no_tables_marker() { return 1; }
