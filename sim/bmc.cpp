/*
 * Answers driver requests and bridged IPMB messages for a simulated BMC. A driver request passes
 * the path, silence and not-now checks before a planned answer or the command table supplies the
 * reply. A bridged frame is answered at once by the management engine's table, but the answer
 * waits in in_flight_ until its arrival time. No timer moves it on: the methods that look at the
 * receive queue first call deliver_arrived, which transfers what has come due.
 */
#include "sim/bmc.h"

#include <algorithm>

#include "platform/clock.h"
#include "protocol/message.h"
#include "sim/handlers.h"

namespace sim {

namespace {

constexpr size_t kReceiveQueueDepth = 16;

}  // namespace

Bmc::Bmc(const Profile& profile, StateStore& state, Knobs& knobs)
    : profile_(profile), state_(state), knobs_(knobs) {
  // Done in the constructor's body because the dispatch tables are members and exist by then.
  register_all_handlers(*this);
}

Bmc::DriverReply Bmc::request(uint32_t code, const std::vector<uint8_t>& input) {
  int module;
  switch (code) {
    case kIpmiDefault:
      module = -1;
      break;
    case kIpmiModule0:
      module = 0;
      break;
    case kIpmiModule1:
      module = 1;
      break;
    default:
      return {};
  }
  // A knob setting overrides the profile. This is checked before the silence, so a path that does
  // not answer fails at once even during a reset.
  if (!knobs_.path_answers(code).value_or(profile_.path_answers(module))) return {};
  if (input.size() < 2) return {};
  const DriverReply silence{std::nullopt, true};
  if (knobs_.silent(platform::clock::monotonic_ms())) return silence;

  IpmiRequest req{static_cast<uint8_t>(protocol::netFnOf(input[0])),
                  protocol::lunOf(input[0]),
                  input[1],
                  {input.begin() + 2, input.end()}};
  // Answered before a planned answer is asked for and without running a handler.
  if (const auto code = knobs_.not_now(platform::clock::monotonic_ms())) {
    return {std::vector<uint8_t>{response_netfn_byte(req.netfn, req.lun), req.cmd, *code}, false};
  }
  const Answer answer = knobs_.next_answer(Target::Bmc, req).value_or(Answer::normal());
  if (answer.kind == Answer::Kind::Drop) return silence;
  // A planned completion code or data replaces the handler, so the command then has no effect on
  // the simulated state. A Short answer still runs it and is cut further down.
  IpmiReply reply = answer.kind == Answer::Kind::Completion ? IpmiReply::error(answer.code)
                    : answer.kind == Answer::Kind::Data     ? IpmiReply::ok(answer.data)
                                                            : commands_.dispatch(*this, req);
  std::vector<uint8_t> out = {response_netfn_byte(req.netfn, req.lun), req.cmd, reply.cc};
  if (reply.cc == cc::kOk || !reply.data.empty()) {
    out.insert(out.end(), reply.data.begin(), reply.data.end());
  }
  // The length counts from the first byte of the reply: 2 leaves NetFn/LUN and command but no
  // completion code.
  if (answer.kind == Answer::Kind::Short && answer.length < out.size()) out.resize(answer.length);
  return {std::move(out), false};
}

uint8_t Bmc::send_ipmb(uint8_t channel, const std::vector<uint8_t>& frame) {
  // rsSA, NetFn/LUN, checksum 1, rqSA, rqSeq/LUN, command, data..., checksum 2
  if (frame.size() < 7) return cc::kRequestLength;
  // The second checksum covers everything from rqSA up to itself: three bytes in the shortest
  // frame of seven. The size check above keeps these lengths from wrapping.
  if (protocol::ipmbChecksum(frame.data(), 2) != frame[2] ||
      protocol::ipmbChecksum(frame.data() + 3, frame.size() - 4) != frame.back()) {
    return cc::kInvalidData;
  }
  const MeProfile& me = profile_.me();
  if (!me.present || channel != me.channel || frame[0] != me.address) return cc::kNak;

  IpmiRequest req{static_cast<uint8_t>(protocol::netFnOf(frame[1])),
                  protocol::lunOf(frame[1]),
                  frame[5],
                  {frame.begin() + 6, frame.end() - 1}};
  const uint8_t requester = frame[3];
  const uint8_t seq_lun = frame[4];
  const Answer answer = knobs_.next_answer(Target::Me, req).value_or(Answer::normal());
  if (answer.kind == Answer::Kind::Drop) return cc::kOk;  // accepted, but no answer comes back
  IpmiReply reply = answer.kind == Answer::Kind::Completion ? IpmiReply::error(answer.code)
                    : answer.kind == Answer::Kind::Data     ? IpmiReply::ok(answer.data)
                                                            : me_commands_.dispatch(*this, req);

  // The answer as Get Message delivers it: the channel, then the IPMB response without the
  // requester's address that heads it on the bus.
  std::vector<uint8_t> msg = {
      requester,  response_netfn_byte(req.netfn, protocol::lunOf(seq_lun)), 0,
      me.address, static_cast<uint8_t>((seq_lun & 0xFC) | req.lun),         req.cmd,
      reply.cc};
  // The first checksum covers the requester's address, so msg[0] must hold that address here and
  // is replaced by the channel only after the checksums are made.
  msg[2] = protocol::ipmbChecksum(msg.data(), 2);
  msg.insert(msg.end(), reply.data.begin(), reply.data.end());
  msg.push_back(protocol::ipmbChecksum(msg.data() + 3, msg.size() - 3));
  msg[0] = channel;
  // At least the channel byte is kept, even for a length of 0.
  if (answer.kind == Answer::Kind::Short && answer.length < msg.size()) {
    msg.resize(std::max<size_t>(answer.length, 1));
  }
  // A Late answer brings its own delay; otherwise a knob's latency goes before the profile's, and
  // without either the answer is due at once.
  const int64_t latency =
      answer.kind == Answer::Kind::Late
          ? answer.delayMs
          : knobs_.next_me_latency().value_or(profile_.number("me.latency_ms").value_or(0));
  const int64_t arrives = platform::clock::monotonic_ms() + latency;
  // A later Send Message with a shorter latency overtakes; equal times keep their order.
  auto at = std::upper_bound(in_flight_.begin(), in_flight_.end(), arrives,
                             [](int64_t t, const AnswerInFlight& a) { return t < a.arrives_ms; });
  in_flight_.insert(at, {arrives, std::move(msg)});
  // Reports only that the frame was accepted. An error from the engine travels in the queued
  // answer.
  return cc::kOk;
}

void Bmc::deliver_arrived() {
  const int64_t now = platform::clock::monotonic_ms();
  while (!in_flight_.empty() && in_flight_.front().arrives_ms <= now) {
    if (receive_queue_.size() < kReceiveQueueDepth) {
      receive_queue_.push_back(std::move(in_flight_.front().data));
    }
    // Removed even when the queue was full and the answer is lost; left in place, it would keep
    // this loop running forever.
    in_flight_.pop_front();
  }
}

bool Bmc::message_ready() {
  deliver_arrived();
  return !receive_queue_.empty();
}

std::optional<std::vector<uint8_t>> Bmc::take_message() {
  deliver_arrived();
  if (receive_queue_.empty()) return std::nullopt;
  std::vector<uint8_t> data = std::move(receive_queue_.front());
  receive_queue_.pop_front();
  return data;
}

void Bmc::clear_ready_messages() {
  // Answers that are due but not yet moved count as arrived. Without this call they would survive
  // the clearing.
  deliver_arrived();
  receive_queue_.clear();
}

uint16_t Bmc::reserve_sdr() {
  auto next = [this] {
    // Zero is skipped when the counter wraps: 65535 is followed by 1.
    if (++sdr_reservation_ == 0) sdr_reservation_ = 1;
    return sdr_reservation_;
  };
  // Kept apart from the counter because a cancel advances it again: from 5, the caller gets 6
  // while the current reservation is already 7.
  const uint16_t granted = next();
  // The other host's reservation is the latest: ours is cancelled.
  if (knobs_.take_sdr_cancel()) next();
  return granted;
}

void Bmc::begin_reset(int64_t duration_ms) {
  knobs_.silent_until(platform::clock::monotonic_ms() + duration_ms);
  // Unlike clear_ready_messages, a reset also drops the answers still on their way.
  in_flight_.clear();
  receive_queue_.clear();
}

}  // namespace sim
