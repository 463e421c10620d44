/*
 * Finds the management engine behind the BMC and sends it Node Manager requests. The search walks
 * the SDR repository record by record and stores the engine's slave address and channel through
 * setMeAddress. Enabling message receive takes the channel from that stored address, so it sends
 * nothing until a search has succeeded. Node Manager requests get the manufacturer ID put before
 * their body and go through bridge(), and the reply comes back in a struct the caller owns. The
 * exported functions reduce the outcomes to 0 or -1.
 */
#include "engine/me_bridge.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "engine/reply_length.h"
#include "engine/sdr_reservation.h"
#include "protocol/me_record.h"
#include "protocol/message.h"

namespace {

// The length comes from desc as the last command left it, so this is called only after bmcCommand
// has returned.
protocol::ReplyReader reply(const uint8_t* response, const BmcCommandDesc& desc) {
  return {response, desc.responseLength};
}

// What a step of the search that did not end says: the BMC's refusal that the engine is not
// there, anything else nothing.
engine::EngineSearch searchEndedBy(engine::SdrRead read) {
  return read == engine::SdrRead::Failed ? engine::EngineSearch::NotFound
                                         : engine::EngineSearch::Unanswered;
}

}  // namespace

namespace engine {

EngineSearch searchEngineRecord() {
  uint8_t response[kIpmiBufferSize] = {};
  protocol::Request info(protocol::StorageCommand::GetSdrRepositoryInfo);
  BmcCommandDesc desc{info.data(), response, static_cast<uint8_t>(info.size()), 0};
  const int result = bmcCommand(&desc);
  const SdrRead described = sdrReadOf(heard(result, reply(response, desc), 6, "get_SdrInfo"));
  if (described != SdrRead::Done) return searchEndedBy(described);
  // The count arrives low byte first: bytes 0x2C, 0x01 give 300 records.
  const int count = response[5] * 256 + response[4];

  uint8_t recordId[2] = {0, 0};
  // The count bounds the walk, so a chain of record IDs that never reaches the end marker still
  // stops. An empty repository gives NotFound without a read.
  for (int done = 0; done < count; ++done) {
    bool found = false;
    // The header, and the body of an OEM record, under one reservation.
    auto readRecord = [&](const uint8_t* reservation) {
      // Built anew on each call, so a repeat under another reservation starts from the header
      // again.
      protocol::Request get(protocol::StorageCommand::GetSdr);
      get.add({reservation[0], reservation[1], recordId[0], recordId[1], 0, 5});
      desc = {get.data(), response, static_cast<uint8_t>(get.size()), 0};
      int result = bmcCommand(&desc);
      if (result != 0) return sdrReadStep(result, response, desc.responseLength);
      // Ten bytes are the 3 of the reply's start, the next record's ID and the 5-byte record
      // header.
      if (const SdrRead header = sdrReadOf(heard(result, reply(response, desc), 10, "get_SdrInfo"));
          header != SdrRead::Done) {
        return header;
      }
      if (response[8] != protocol::kMeRecordType) return SdrRead::Done;
      const int length = response[9];
      // A length of 11 asks for all 11 bytes, one of 30 for only 16; both cover the 7 compared and
      // stored below.
      const auto asked = static_cast<uint8_t>(length - 5 > 16 ? 16 : length);
      // Only offset and count change; the reservation and record ID stay in place, so the body
      // belongs to the header just read.
      get[6] = 5;
      get[7] = asked;
      desc = {get.data(), response, static_cast<uint8_t>(get.size()), 0};
      result = bmcCommand(&desc);
      if (result != 0) return sdrReadStep(result, response, desc.responseLength);
      // The record's length byte says the bytes asked for are there: a body that stops before
      // them is cut, and says nothing of the record.
      if (const SdrRead body =
              sdrReadOf(heard(result, reply(response, desc), 5 + size_t{asked}, "get_SdrInfo"));
          body != SdrRead::Done) {
        return body;
      }
      constexpr int kMeRecordBody = 7;  // manufacturer ID, subtype, address, channel
      if (asked >= kMeRecordBody && std::memcmp(&response[5], protocol::kMeManufacturer, 3) == 0 &&
          response[8] == protocol::kMeRecordSubtype) {
        setMeAddress(
            {response[10], static_cast<uint8_t>(response[11] >> protocol::kMeRecordChannelShift)});
        found = true;
      }
      return SdrRead::Done;
    };
    const SdrRead read = withSdrReservation(readRecord, "get_SdrInfo");
    if (read != SdrRead::Done) return searchEndedBy(read);
    if (found) return EngineSearch::Found;
    // Header and body replies both carry the next record's ID here, so it holds whichever was read
    // last.
    recordId[0] = response[3];
    recordId[1] = response[4];
    if (recordId[0] == 0xFF && recordId[1] == 0xFF) break;  // the repository's end
  }
  return EngineSearch::NotFound;
}

Heard enableEngineChannel(const char* function) {
  const std::optional<MeAddress> me = meAddress();
  if (!me) {
    putLogf(function, __LINE__, "The management engine has not been found: no channel to enable");
    return Heard::Refused;
  }
  protocol::Request request(protocol::AppCommand::EnableMessageChannelReceive);
  request.add({me->channel, 0x01});
  uint8_t response[kIpmiBufferSize] = {};
  BmcCommandDesc desc{request.data(), response, static_cast<uint8_t>(request.size()), 0};
  const int result = bmcCommand(&desc);
  // Three bytes suffice, as only the completion code matters.
  return heard(result, reply(response, desc), 3, function);
}

}  // namespace engine

extern "C" {

// NotFound and Unanswered both become -1; a caller that must tell them apart uses
// searchEngineRecord.
int get_SdrInfo() {
  ENGINE_LOG("***** get_SdrInfo() *****");
  return engine::searchEngineRecord() == engine::EngineSearch::Found ? 0 : -1;
}

int set_EnableMessageChannelReceive() {
  ENGINE_LOG("***** set_EnableMessageChannelReceive() *****");
  return engine::enableEngineChannel("set_EnableMessageChannelReceive") == engine::Heard::Answered
             ? 0
             : -1;
}

}  // extern "C"

namespace engine {

NodeManagerAnswer nodeManagerRequest(protocol::OemGroupCommand command, const uint8_t* body,
                                     int bodyLength) {
  constexpr int kRequestMax = 32;
  protocol::Request request(command);
  // The body is cut, not refused, at 27 bytes: with NetFn, command and the 3 manufacturer bytes
  // that makes 32. A negative length sends no body.
  request.add(protocol::kMeManufacturer)
      .add(std::span<const uint8_t>(
          body, static_cast<size_t>(std::clamp(bodyLength, 0, kRequestMax - 5))));
  NodeManagerAnswer answer;
  BmcCommandDesc desc{request.data(), answer.reply, static_cast<uint8_t>(request.size()), 0};
  answer.outcome = bridge(&desc);
  // A result of 0 includes the "no such policy" code, so callers still check code() before reading
  // data.
  answer.result = answer.outcome == Bridged::Answered ? 0 : -1;
  answer.length = desc.responseLength;
  return answer;
}

}  // namespace engine
