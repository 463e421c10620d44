#pragma once
// Accessors of the configuration library that validators consult. The library's copy of this
// module reaches them directly, the program's copy through the library's exports.

extern "C" {
int getNetworkKind(void);
int is_HighendServer(void);
}
