#pragma once
// The bridge to the management engine behind the BMC: a request for the engine travels in a
// Send Message to the BMC and its answer is fetched from the BMC's receive queue with Get
// Message. Where the engine sits on the IPMB is found once, by searching the SDR repository.
#include <cstdint>

#include "engine/ipmi_request.h"
#include "engine/reply_length.h"
#include "platform/export.h"
#include "protocol/message.h"

namespace engine {

// Get Message answer of the latest bridged request: bytes 0-2 NetFn, command and completion
// code of Get Message, 3 channel, 4-6 NetFn/LUN, checksum and responder of the bridged answer,
// 7 its sequence byte, 8 its command, 9 the engine's completion code, 10-12 manufacturer ID,
// Node Manager data from 13.
inline constexpr int kBridgedCommand = 8;
inline constexpr int kBridgedCode = 9;
inline constexpr int kBridgedData = 13;
inline constexpr int kBridgedSequenceByte = 7;
// The sequence number of the bridged requests of outside callers (ipmbAccess_SendMsg); the
// engine's own requests never use it.
inline constexpr uint8_t kOutsideSequence = 0x2A;

const uint8_t* bridgedReply();

// Byte 7 of the answer to a bridged request with this sequence number (the responder's LUN
// from the request's NetFn byte).
uint8_t bridgedSequenceByte(uint8_t sequence, uint8_t requestNetFnLun);

// The lock of a whole bridged exchange, across processes; single requests take only the
// request lock (kIpmiMutexName).
inline constexpr const char* kBridgeMutexName = "ASyncMutexForIpmbExchange";

// How long the bridge waits after Send Message before it looks for the answer, and between two
// looks.
inline constexpr uint32_t kBridgeWaitMs = 50;

// How a bridged request ended.
enum class Bridged {
  Answered,      // the engine's answer, code 0 or "no such policy", is in the reply
  EngineError,   // the engine answered, with another code, through its attempts
  Refused,       // the BMC refused its Send Messages
  NoAnswer,      // the engine answered none of its sends
  BmcFailed,     // the BMC gave no whole answer to a step of the exchange (the message flags,
                 // Get Message, Send Message) at its last attempt: silent, "not now", a cut
                 // reply
  BmcRefused,    // the BMC refused to read or clear its message flags or its receive queue
  EngineSilent,  // not sent: an exchange it waited behind got no answer at all from the engine
  NotRecorded,   // not sent: the record of sequence numbers cannot be kept (bridge_record.h)
  RecordLost,    // not sent: the record was found lost a short while ago, and answers to
                 // requests sent before may still come (bridge_record.h)
  NotSent,       // not sent: the engine has not been found, or every sequence number still has
                 // an answer on its way
};

// Only the engine's own answer, whatever its code, says what the engine offers; a request that
// got none, or was never sent, says nothing of it.
constexpr bool engineAnswered(Bridged end) {
  return end == Bridged::Answered || end == Bridged::EngineError;
}

// The engine gave no answer, to this request or to the one it waited behind: the verdict that
// callers waiting meanwhile share rather than each ask again.
constexpr bool engineSilent(Bridged end) {
  return end == Bridged::NoAnswer || end == Bridged::EngineSilent;
}

// Sends desc's request to the management engine, in its caller's turn, and leaves the answer in
// the bridged reply, and also in desc->response when that is given (kIpmiBufferSize bytes),
// where a caller on another thread cannot overwrite it.
Bridged bridge(BmcCommandDesc* desc);

}  // namespace engine

// bridge() as a result: 0 answered, -2 when the BMC refused the Send Message, else -1.
int _ipmbAccess(BmcCommandDesc* desc);

extern "C" {

// Finds the engine's slave address and channel in the SDR repository; -1 when it has none.
HALWICK_EXPORT int get_SdrInfo();
// Enables message receive on the engine's channel.
HALWICK_EXPORT int set_EnableMessageChannelReceive();

}  // extern "C"

namespace engine {

// One Node Manager request (its command, the manufacturer ID, then body) bridged to the
// management engine, with the answer kept in reply.
struct NodeManagerAnswer {
  Bridged outcome = Bridged::NotSent;
  int result = -1;  // 0 when answered
  uint8_t reply[kIpmiBufferSize] = {};
  uint8_t length = 0;

  protocol::ReplyReader reader() const { return {reply, length}; }
  bool answered() const { return engineAnswered(outcome); }
  // The engine's completion code; "unspecified" when the answer does not carry one.
  uint8_t code() const { return reader().byte(kBridgedCode).value_or(protocol::cc::kUnspecified); }
  // Node Manager data byte k (after the manufacturer ID); read only after answerHolds.
  uint8_t byte(int k) const {
    return k < 0 ? 0 : reader().byte(static_cast<size_t>(kBridgedData + k)).value_or(0);
  }
  uint16_t u16(int k) const { return static_cast<uint16_t>(byte(k) | byte(k + 1) << 8); }
  uint32_t u32(int k) const {
    return static_cast<uint32_t>(u16(k)) | static_cast<uint32_t>(u16(k + 2)) << 16;
  }
};

// The SDR search of get_SdrInfo. Unanswered: the BMC gave no whole answer to a step (none, a
// reply cut short, busy), or other hosts' reservations kept cancelling ours, so the search says
// nothing of whether the engine is there. Only the BMC's whole answer makes it NotFound.
enum class EngineSearch { Found, NotFound, Unanswered };
// Its callers log the entry line.
EngineSearch searchEngineRecord();

// Enable Message Channel Receive on the engine's channel (set_EnableMessageChannelReceive): the
// BMC's word on it (engine/reply_length.h); Refused, with nothing sent, while the engine has not
// been found. Lines it logs carry `function`.
Heard enableEngineChannel(const char* function);

NodeManagerAnswer nodeManagerRequest(protocol::OemGroupCommand command, const uint8_t* body,
                                     int bodyLength);

}  // namespace engine
