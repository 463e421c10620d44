/*
 * Turns calls about BMC user accounts into App requests and sends them. Each setter checks that
 * its IDs fit their bit fields before building anything, because an oversized value would spill
 * into neighbouring bits. Names and passwords go through one routine that fills a fixed 16-byte
 * field. The setters return 0 on success and -1 for a refused argument or a failed request.
 */
#include "engine/user_commands.h"

#include <cstring>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "platform/strings.h"

namespace {

// Copies at most 16 bytes of text into a zero-filled field, never splitting a character.
void putText(uint8_t* field, const char* text) {
  // Clearing first gives short text its zero padding; a null text becomes an all-zero field.
  std::memset(field, 0, engine::kUserTextBytes);
  const std::string_view view = text ? text : "";
  // If byte 16 would fall inside a two-byte character, only the 15 bytes before it are copied.
  std::memcpy(field, view.data(), platform::utf8_prefix_length(view, engine::kUserTextBytes));
}

using protocol::AppCommand;
using protocol::Request;

int send(const Request& request) {
  uint8_t response[engine::kIpmiBufferSize] = {};
  return engine::sendCommand(request, response) == 0 ? 0 : -1;
}

// The default argument is evaluated at the call site, so the refusal names the calling setter
// instead of this helper.
bool userIdFits(uint8_t userId, const char* function = __builtin_FUNCTION()) {
  return engine::fieldCarries(userId, engine::kUserIdMost, "User ID", function);
}

bool channelFits(uint8_t channel, const char* function = __builtin_FUNCTION()) {
  return engine::fieldCarries(channel, engine::kChannelMost, "Channel", function);
}

}  // namespace

int set_UserAccess(uint8_t userId, uint8_t channel) {
  ENGINE_LOG("***** set_UserAccess() *****");
  if (!userIdFits(userId) || !channelFits(channel)) return -1;
  // Change enabled, link authentication and IPMI messaging on; administrator limit.
  return send(Request(AppCommand::SetUserAccess)
                  .add({static_cast<uint8_t>(channel | 0xB0), userId, 0x04, 0x00}));
}

int set_UserName(uint8_t userId, const char* name) {
  ENGINE_LOG("***** set_UserName() *****");
  if (!userIdFits(userId)) return -1;
  uint8_t text[engine::kUserTextBytes];
  putText(text, name);
  return send(Request(AppCommand::SetUserName).add(userId).add(text));
}

int set_UserPassword(uint8_t userId, const char* password, uint8_t operation) {
  ENGINE_LOG("***** set_UserPassword() *****");
  if (!userIdFits(userId) ||
      !engine::fieldCarries(operation, engine::kPasswordOperationMost, "Password operation")) {
    return -1;
  }
  uint8_t text[engine::kUserTextBytes];
  // Enabling a user needs no password, so the field is sent as zeros and the argument is ignored.
  putText(text, operation == engine::kUserEnable ? "" : password);
  // Room for the whole request first, so the password lands in one buffer only.
  Request request(AppCommand::SetUserPassword);
  // NetFn, command, user ID and operation take 4 bytes, so 20 are reserved. Growing later would
  // free an old buffer with the password still in it.
  request.reserve(4 + engine::kUserTextBytes);
  request.add({userId, operation}).add(text);
  explicit_bzero(text, sizeof text);
  const int result = send(request);
  // The wipe has to follow the send, and it starts at byte 4, where the password begins.
  explicit_bzero(request.data() + 4, engine::kUserTextBytes);
  return result;
}

int set_UserPayloadAccessEnable(uint8_t channel, uint8_t userId) {
  ENGINE_LOG("***** set_UserPayloadAccessEnable() *****");
  if (!channelFits(channel) || !userIdFits(userId)) return -1;
  // Enable standard payload 1.
  return send(
      Request(AppCommand::SetUserPayloadAccess).add({channel, userId, 0x02, 0x00, 0x00, 0x00}));
}
