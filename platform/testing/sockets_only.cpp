// Linked into every test binary: its devices come only from the tests themselves (in process or
// on the sysroot's sockets), never from the kernel driver or the SMBIOS tables of the machine
// that runs it. Tests of those set HALWICK_DEVICES themselves.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool g_sockets_only = setenv("HALWICK_DEVICES", "sockets", 1) == 0;

}  // namespace
