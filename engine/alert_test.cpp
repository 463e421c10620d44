#include "engine/alert_test.h"

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"

namespace {

int alertImmediate(uint8_t destination, uint8_t* response, uint8_t* count) {
  const uint8_t request[5] = {0x10, 0x16, engine::kAlertTestChannel, destination,
                              engine::kAlertSendString2};
  return engine::sendCommand(request, sizeof request, response, nullptr, count);
}

int testMail(uint8_t receivers, uint8_t* response, uint8_t* count) {
  const uint8_t request[3] = {0xF8, 0x52, receivers};
  return engine::sendCommand(request, sizeof request, response, nullptr, count);
}

// The status byte of a status reply, or -1.
int statusOf(int result, const uint8_t* response, uint8_t count) {
  if (result != 0 || count < 4) return -1;
  return response[3];
}

}  // namespace

int alertTest(uint8_t destination) {
  ENGINE_LOG("***** alertTest() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  return alertImmediate(destination, response, &count);
}

int getAlertTestStatus(int destination) {
  ENGINE_LOG("***** getAlertTestStatus() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result = alertImmediate(
      static_cast<uint8_t>(destination | engine::kAlertStatusRequest), response, &count);
  return statusOf(result, response, count);
}

int test_alertMail(uint8_t receivers) {
  ENGINE_LOG("***** test_alertMail() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  return testMail(receivers, response, &count);
}

int get_testAlertMailStatus(uint32_t receivers) {
  ENGINE_LOG("***** get_testAlertMailStatus() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result =
      testMail(static_cast<uint8_t>(receivers | engine::kAlertStatusRequest), response, &count);
  return statusOf(result, response, count);
}
