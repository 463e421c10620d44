/*
 * Carries out maintenance on the BMC: clearing its configuration, restarting it, erasing its event
 * log, and reading or writing a few stored settings. Requests go out through sendCommand, whose
 * results the exported functions mostly reduce to 0 or -1. Clearing and resetting pick their
 * request by machine class, so the machine must have been identified before, and they then block
 * in waitForBmc until the BMC answers again. Erasing the log runs in two phases, start and status,
 * each with a limited number of passes. Failures of setBmcConfigFlag collect in one process-wide
 * flag that getResultBmcFlag reads and resets.
 */
#include "engine/maintenance.h"

#include <algorithm>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/reply_length.h"
#include "platform/clock.h"
#include "protocol/maintenance_data.h"

namespace engine {

// The response buffer must hold kIpmiBufferSize bytes, since that size is passed on whatever the
// caller really has. The completion code and length are written even when the command fails, and
// selPass depends on that to recognise a cancelled reservation. A reply with no completion code is
// reported as unspecified.
int sendCommand(const uint8_t* request, uint8_t requestLength, uint8_t* response,
                uint8_t* completionCode, uint8_t* responseLength) {
  BmcCommandDesc desc{const_cast<uint8_t*>(request), response, requestLength, 0};
  const int result = bmcCommandInto(&desc, kIpmiBufferSize);
  if (completionCode) {
    *completionCode = protocol::ReplyReader(response, desc.responseLength)
                          .completionCode()
                          .value_or(protocol::cc::kUnspecified);
  }
  if (responseLength) *responseLength = desc.responseLength;
  return result;
}

int sendCommand(const protocol::Request& request, uint8_t* response, uint8_t* completionCode,
                uint8_t* responseLength) {
  // The size is checked before it is narrowed to eight bits below. A refused request leaves the
  // response, code and length as the caller had them.
  if (request.size() > kIpmiBufferSize) return -1;
  return sendCommand(request.data(), static_cast<uint8_t>(request.size()), response, completionCode,
                     responseLength);
}

namespace {

int g_flag_failure = 0;

// After a restart of the BMC: wait, then poll Get Device ID (which also refreshes the
// identification fields) until it answers.
int waitForBmc(const char* function, uint32_t firstWaitMs, const char* retryOver) {
  // The total wait can reach this first sleep plus kRestartPolls times the poll wait, besides the
  // time the requests take, because each failed poll is followed by a sleep, the last one too.
  platform::clock::sleep_ms(firstWaitMs);
  for (int poll = 0; poll < kRestartPolls; ++poll) {
    if (getDeviceID() == 0) return 0;
    platform::clock::sleep_ms(kRestartPollWaitMs);
  }
  putLogf(function, __LINE__, "%s", retryOver);
  return -1;
}

int reserveSel(uint8_t reservation[2]) {
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t length = 0;
  if (sendCommand(protocol::Request(protocol::StorageCommand::ReserveSel), response, nullptr,
                  &length) != 0) {
    return -1;
  }
  const protocol::ReplyReader reply(response, length);
  // The reservation is bytes 3 and 4, so a reply must hold at least five bytes. On -1 the caller
  // must not use the array.
  return replyHolds(reply, 5) && reply.copy(3, reservation, 2) ? 0 : -1;
}

int clearSel(const uint8_t reservation[2], uint8_t operation, uint8_t* response,
             uint8_t* completionCode, uint8_t* length) {
  // The reservation goes back in the byte order it came in. The letters C, L, R are fixed by the
  // command, and the last byte selects between starting the erase and asking for its status.
  return sendCommand(protocol::Request(protocol::StorageCommand::ClearSel)
                         .add({reservation[0], reservation[1], 'C', 'L', 'R', operation}),
                     response, completionCode, length);
}

// Again uses up one of the phase's passes, while Done and Failed end the phase at once.
enum class SelPass { Done, Again, Failed };

// One pass of either phase: a fresh reservation, then the Clear SEL request.
SelPass selPass(uint8_t operation, int pass) {
  uint8_t reservation[2];
  // A reservation is taken anew on each pass because a cancelled one stays invalid, and repeating
  // it would fail every time.
  if (reserveSel(reservation) != 0) {
    putLogf("clear_BmcSel", __LINE__, "Reserve SEL error");
    return SelPass::Failed;
  }
  uint8_t response[kIpmiBufferSize] = {};
  uint8_t code = 0;
  uint8_t length = 0;
  if (clearSel(reservation, operation, response, &code, &length) != 0) {
    // Only this code is worth another pass; any other failure ends the phase. There is no sleep on
    // this path, so the next pass starts immediately.
    if (code == protocol::cc::kReservationCancelled) {
      putLogf("clear_BmcSel", __LINE__, "Clear SEL retry count:[%d]", pass);
      return SelPass::Again;
    }
    putLogf("clear_BmcSel", __LINE__, "Clear SEL error");
    return SelPass::Failed;
  }
  // For the starting phase an accepted request is enough. Whether the erase has finished is learnt
  // only in the status phase.
  if (operation == kSelInitiateErase) {
    putLogf("clear_BmcSel", __LINE__, "Clear SEL Success");
    return SelPass::Done;
  }
  // A reply without the status byte counts as an unknown status.
  const int status = length >= 4 ? response[3] : -1;
  // Only 1 means finished. A 0 and any unknown status, a missing byte included, both wait and ask
  // again, and differ only in the log text.
  if (status == 1) {
    putLogf("clear_BmcSel", __LINE__, "Clear SEL progress Success");
    return SelPass::Done;
  }
  putLogf("clear_BmcSel", __LINE__,
          status == 0 ? "Clear SEL progress retry" : "Clear SEL progress invalid");
  platform::clock::sleep_ms(kSelStatusWaitMs);
  putLogf("clear_BmcSel", __LINE__, "Clear SEL retry count:[%d]", pass);
  return SelPass::Again;
}

// Runs one phase; 0 when it ended, -1 on a failure or after its last pass.
int selPhase(uint8_t operation) {
  for (int pass = 0; pass < kSelPasses; ++pass) {
    switch (selPass(operation, pass)) {
      case SelPass::Done:
        return 0;
      case SelPass::Failed:
        return -1;
      case SelPass::Again:
        break;
    }
  }
  // Reached when each pass ended in Again, so an erase still running after the last pass is
  // reported as a failure.
  return -1;
}

}  // namespace
}  // namespace engine

using engine::sendCommand;

extern "C" {

int clear_BmcConfig() {
  ENGINE_LOG("***** Clear BMC Configuration *****");
  const bool noPilot3 = is_NoPilot3Server() != 0;
  // The ordinary request is built first and replaced whole for the no-pilot3 machines. Device ID
  // 20 hex gets its own command and data, while the other no-pilot3 IDs send their command with no
  // data.
  protocol::Request request(protocol::OemCommand::ClearConfiguration);
  request.add(protocol::kClearSignatureData);
  if (noPilot3 && engine::isDeviceId20()) {
    request = protocol::Request(protocol::OemGroupCommand::ClearConfiguration);
    request.add(protocol::kClearDeviceId20Data);
  } else if (noPilot3) {
    request = protocol::Request(protocol::OemNoPilot3Command::ClearConfiguration);
  }
  uint8_t response[engine::kIpmiBufferSize] = {};
  if (sendCommand(request, response) != 0) return -1;
  ENGINE_LOG("Clear BMC Configuration Success");
  // A BMC that never comes back must not be reported as initialised, whatever its class.
  return engine::waitForBmc(__func__,
                            noPilot3 ? engine::kNoPilot3ClearWaitMs : engine::kRestartWaitMs,
                            "Clear BMC Configuration getDeviceID retry over");
}

int reset_Bmc() {
  // Warm reset is the fallback, so it also goes to a machine whose class is NotTarget.
  protocol::Request request(protocol::AppCommand::WarmReset);
  if (is_HighendServer()) {
    ENGINE_LOG("***** Send BMC Request *****");
    request = protocol::Request(protocol::OemHighendCommand::ResetBmc);
    request.add(protocol::kHighendResetData);
  } else if (is_NoPilot3Server()) {
    ENGINE_LOG("***** Cold Reset *****");
    request = protocol::Request(protocol::AppCommand::ColdReset);
  } else {
    ENGINE_LOG("***** Warm Reset *****");
  }
  uint8_t response[engine::kIpmiBufferSize] = {};
  if (sendCommand(request, response) != 0) return -1;
  ENGINE_LOG("Reset Success.");
  return engine::waitForBmc(__func__, engine::kRestartWaitMs, "Reset retry over.");
}

int clear_BmcSel() {
  ENGINE_LOG("***** clear_BmcSel() *****");
  // Asking for the status makes sense only once an erase has started, so a failed first phase
  // stops here. The result is 0 only after the BMC has reported the erase complete.
  if (engine::selPhase(engine::kSelInitiateErase) != 0) return -1;
  return engine::selPhase(engine::kSelErasureStatus);
}

int setNvram_AgentIp(const uint8_t* address1, const uint8_t* address2) {
  ENGINE_LOG("***** setNvram_AgentIp() *****");
  if (!address1 || !address2) return -1;
  protocol::Request request(protocol::OemNvramCommand::WriteNvram);
  // The offset goes out low byte first, so 0x0123 would be sent as 23 01. The eight address bytes
  // follow, and each pointer must have four readable bytes.
  request.addLe16(engine::kAgentAddressOffset)
      .add(std::span<const uint8_t>(address1, 4))
      .add(std::span<const uint8_t>(address2, 4));
  uint8_t response[engine::kIpmiBufferSize] = {};
  if (sendCommand(request, response) != 0) {
    ENGINE_LOG("Write Agent IP error");
    return -1;
  }
  return 0;
}

int getNvram_AgentIp(uint8_t* address1, uint8_t* address2) {
  ENGINE_LOG("***** getNvram_AgentIp() *****");
  protocol::Request request(protocol::OemNvramCommand::ReadNvram);
  request.addLe16(engine::kAgentAddressOffset).add(engine::kAgentAddressBytes);
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t length = 0;
  const int result = sendCommand(request, response, nullptr, &length);
  // Both addresses, and every byte the reply's count says follows: a reply that stops before is
  // cut, and never read.
  const protocol::ReplyReader read(response, length);
  // The addresses take bytes 4 to 7 and 8 to 11, which makes 12 the least length. A larger count
  // in byte 3 raises the requirement.
  if (result != 0 || !engine::replyHolds(read, std::max<size_t>(12, read.countedLength(3)))) {
    ENGINE_LOG("Read Agent IP error");
    return -1;
  }
  // Nothing is written until the whole reply has passed, so a failure leaves both outputs
  // untouched. Either pointer may be null when only the other address is wanted.
  if (address1) read.copy(4, address1, 4);
  if (address2) read.copy(8, address2, 4);
  return 0;
}

// Index 0 to 4 selects one bit; index 3, for example, sends 00 08 00 08. A larger index sends
// nothing and is recorded as a failure just like a refused command. A success returns early
// without clearing a failure noted before.
void setBmcConfigFlag(uint32_t index) {
  ENGINE_LOG("***** setBmcConfigFlag() *****");
  static const uint8_t kBits[] = {0x01, 0x02, 0x04, 0x08, 0x10};
  if (index < sizeof kBits) {
    const uint8_t bit = kBits[index];
    uint8_t response[engine::kIpmiBufferSize] = {};
    if (sendCommand(protocol::Request(protocol::OemControlCommand::SetConfigurationFlag)
                        .add({0x00, bit, 0x00, bit}),
                    response) == 0) {
      return;
    }
  }
  engine::g_flag_failure = -1;
  ENGINE_LOG("Failed to Set BMC Config flag Command.(%u)", index);
}

// Tells whether any setBmcConfigFlag call failed since the last reading. Reading resets the flag,
// so a second call in a row gives 0.
int getResultBmcFlag() {
  const int result = engine::g_flag_failure;
  engine::g_flag_failure = 0;
  return result;
}

int get_LedStatus(uint8_t* status) {
  ENGINE_LOG("***** get_LedStatus() *****");
  uint8_t response[engine::kIpmiBufferSize] = {};
  uint8_t length = 0;
  if (sendCommand(protocol::Request(protocol::OemLedCommand::GetLedStatus).add(0x80), response,
                  nullptr, &length) != 0 ||
      !engine::replyHolds(protocol::ReplyReader(response, length), 5)) {
    ENGINE_LOG("get_LedStatus error.");
    return -1;
  }
  // The status is byte 4, the last of the five bytes required above.
  if (status) protocol::ReplyReader(response, length).copy(4, status, 1);
  return 0;
}

}  // extern "C"
