#include "settings/engine_calls.h"

namespace settings {
namespace {

// Until the engine is linked in, the library behaves as on a machine it cannot reach: nothing
// is logged, every transfer fails, and the machine is of the standard class.
int no_log(const char*, int, const char*) { return 0; }
int no_transfer_in(uint8_t, char**) { return -1; }
int no_transfer_out(uint8_t, const char*) { return -1; }
int master_network_kind() { return 2; }
int answer_no() { return 0; }
int answer_yes() { return 1; }

const EngineCalls kDefaults{
    no_log, no_transfer_in, no_transfer_out, master_network_kind,
    answer_no,   // is_Blade
    answer_no,   // is_HighendServer
    answer_yes,  // is_IPv6
    answer_no,   // is_Guid
    answer_no,   // is_DhcpClientId
    answer_yes,  // is_MailAlert
};

EngineCalls calls = kDefaults;

}  // namespace

EngineCalls& engine() { return calls; }

const EngineCalls& engine_defaults() { return kDefaults; }

void put_log(const char* function, int line, const std::string& message) {
  calls.PutLog(function, line, message.c_str());
}

}  // namespace settings
