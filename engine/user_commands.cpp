#include "engine/user_commands.h"

#include <cstring>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "platform/strings.h"

namespace {

// Copies at most 16 bytes of text into a zero-filled field, never splitting a character.
void putText(uint8_t* field, const char* text) {
  std::memset(field, 0, engine::kUserTextBytes);
  const std::string_view view = text ? text : "";
  std::memcpy(field, view.data(), platform::utf8_prefix_length(view, engine::kUserTextBytes));
}

template <size_t N>
int send(const uint8_t (&request)[N]) {
  uint8_t response[engine::kIpmiBufferSize] = {};
  return engine::sendCommand(request, N, response) == 0 ? 0 : -1;
}

}  // namespace

int set_UserAccess(uint8_t userId, uint8_t channel) {
  ENGINE_LOG("***** set_UserAccess() *****");
  // Change enabled, link authentication and IPMI messaging on; administrator limit.
  const uint8_t request[6] = {0x18, 0x43, static_cast<uint8_t>(channel | 0xB0), userId, 0x04,
                              0x00};
  return send(request);
}

int set_UserName(uint8_t userId, const char* name) {
  ENGINE_LOG("***** set_UserName() *****");
  uint8_t request[3 + engine::kUserTextBytes] = {0x18, 0x45, userId};
  putText(request + 3, name);
  return send(request);
}

int set_UserPassword(uint8_t userId, const char* password, uint8_t operation) {
  ENGINE_LOG("***** set_UserPassword() *****");
  uint8_t request[4 + engine::kUserTextBytes] = {0x18, 0x47, userId, operation};
  putText(request + 4, operation == engine::kUserEnable ? "" : password);
  const int result = send(request);
  explicit_bzero(request + 4, engine::kUserTextBytes);
  return result;
}

int set_UserPayloadAccessEnable(uint8_t channel, uint8_t userId) {
  ENGINE_LOG("***** set_UserPayloadAccessEnable() *****");
  // Enable standard payload 1.
  const uint8_t request[8] = {0x18, 0x4C, channel, userId, 0x02, 0x00, 0x00, 0x00};
  return send(request);
}
