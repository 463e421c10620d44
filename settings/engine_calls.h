#pragma once
#include <cstdint>
#include <string>

// The engine functions this library calls, reached through one table so that tests can stand
// in for the engine (machine class, log, configuration-block transfer) without a BMC.
namespace settings {

struct EngineCalls {
  int (*PutLog)(const char* function, int line, const char* message);
  int (*getBmcBackupData)(uint8_t kind, char** text);
  int (*setBmcBackupData)(uint8_t kind, const char* text);
  int (*getNetworkKind)();
  int (*is_Blade)();
  int (*is_HighendServer)();
  int (*is_IPv6)();
  int (*is_Guid)();
  int (*is_DhcpClientId)();
  int (*is_MailAlert)();
};

// The calls in use: the engine's, unless a test replaced them.
EngineCalls& engine();

// The engine's own functions.
const EngineCalls& engine_defaults();

// Writes one engine-log line.
void put_log(const char* function, int line, const std::string& message);

}  // namespace settings
