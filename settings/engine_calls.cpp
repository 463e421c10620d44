/*
 * Holds the table through which the library reaches the engine. put_log goes through it too, so a
 * replaced PutLog also receives the library's own messages.
 */
#include "settings/engine_calls.h"

#include "engine/config_block.h"
#include "engine/engine_log.h"
#include "engine/machine_info.h"

namespace settings {
namespace {

// Filled by position, so the order must follow EngineCalls.
const EngineCalls kDefaults{
    PutLog,           getBmcBackupData, setBmcBackupData, getNetworkKind,  is_Blade,
    is_HighendServer, is_IPv6,          is_Guid,          is_DhcpClientId, is_MailAlert,
};

EngineCalls calls = kDefaults;

}  // namespace

EngineCalls& engine() { return calls; }

const EngineCalls& engine_defaults() { return kDefaults; }

void put_log(const char* function, int line, const std::string& message) {
  calls.PutLog(function, line, message.c_str());
}

}  // namespace settings
