/*
 * Sends test alerts and test mails to the BMC and asks how they went. The start and the status
 * request of a kind share one command and one target byte, with kAlertStatusRequest added for the
 * status. The exported functions only log and choose the mode; the helpers check the range, build
 * the request and pass it to ask().
 */
#include "engine/alert_test.h"

#include "engine/engine_log.h"
#include "engine/field_bounds.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"

namespace {

// One test request: a start answers with its result, a status request with the status byte
// (or -1).
int ask(const protocol::Request& request, bool status) {
  // The status is the reply's byte 3, so four bytes must be there. A running test's 0xFF comes
  // back as 255, distinct from the -1 of a failure.
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t count = 0;
  const int result = engine::sendCommand(request, response, nullptr, &count);
  if (!status) return result;
  const protocol::ReplyReader reply(response, count);
  if (result != 0 || !engine::replyHolds(reply, 4)) return -1;
  return reply.byte(3).value_or(-1);
}

// The default argument is evaluated at the call, so function names the exported caller.
int alertImmediate(long long destination, bool status,
                   const char* function = __builtin_FUNCTION()) {
  if (!engine::fieldCarries(destination, engine::kAlertDestinationMost, "Alert destination",
                            function)) {
    return -1;
  }
  // Narrowed only after the range check, since a larger value could carry the status bit by
  // itself. Destination 3 is sent as 0x03 to start and as 0x43 to ask.
  auto byte = static_cast<uint8_t>(destination);
  if (status) byte |= engine::kAlertStatusRequest;
  return ask(protocol::Request(protocol::SensorEventCommand::AlertImmediate)
                 .add({engine::kAlertTestChannel, byte, engine::kAlertSendString2}),
             status);
}

int testMail(long long receivers, bool status, const char* function = __builtin_FUNCTION()) {
  if (!engine::fieldCarries(receivers, engine::kMailReceiversMost, "Mail receivers", function)) {
    return -1;
  }
  // One bit per receiver: 0x05 addresses two of them, and 0x45 asks for their status.
  auto byte = static_cast<uint8_t>(receivers);
  if (status) byte |= engine::kAlertStatusRequest;
  return ask(protocol::Request(protocol::OemCommand::TestMail).add(byte), status);
}

}  // namespace

int alertTest(uint8_t destination) {
  ENGINE_LOG("***** alertTest() *****");
  return alertImmediate(destination, false);
}

int getAlertTestStatus(int destination) {
  ENGINE_LOG("***** getAlertTestStatus() *****");
  return alertImmediate(destination, true);
}

int test_alertMail(uint8_t receivers) {
  ENGINE_LOG("***** test_alertMail() *****");
  return testMail(receivers, false);
}

int get_testAlertMailStatus(uint32_t receivers) {
  ENGINE_LOG("***** get_testAlertMailStatus() *****");
  return testMail(receivers, true);
}
