#include "engine/alert_test.h"

#include <cstddef>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"

namespace {

// One test request: a start answers with its result, a status request with the status byte
// (or -1).
template <size_t N>
int ask(const uint8_t (&request)[N], bool status) {
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result = engine::sendCommand(request, N, response, nullptr, &count);
  if (!status) return result;
  return result == 0 && engine::replyHolds(count, 4) ? response[3] : -1;
}

int alertImmediate(uint8_t destination, bool status) {
  if (status) destination |= engine::kAlertStatusRequest;
  const uint8_t request[5] = {0x10, 0x16, engine::kAlertTestChannel, destination,
                              engine::kAlertSendString2};
  return ask(request, status);
}

int testMail(uint8_t receivers, bool status) {
  if (status) receivers |= engine::kAlertStatusRequest;
  const uint8_t request[3] = {0xF8, 0x52, receivers};
  return ask(request, status);
}

}  // namespace

int alertTest(uint8_t destination) {
  ENGINE_LOG("***** alertTest() *****");
  return alertImmediate(destination, false);
}

int getAlertTestStatus(int destination) {
  ENGINE_LOG("***** getAlertTestStatus() *****");
  return alertImmediate(static_cast<uint8_t>(destination), true);
}

int test_alertMail(uint8_t receivers) {
  ENGINE_LOG("***** test_alertMail() *****");
  return testMail(receivers, false);
}

int get_testAlertMailStatus(uint32_t receivers) {
  ENGINE_LOG("***** get_testAlertMailStatus() *****");
  return testMail(static_cast<uint8_t>(receivers), true);
}
