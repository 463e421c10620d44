#pragma once
// The BMC as the IPMI driver reaches it: the three driver control codes, the command table,
// the receive queue of bridged answers, the SDR reservation, and the management engine behind
// it on the IPMB with a command table of its own.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "protocol/control_codes.h"
#include "sim/dispatch.h"
#include "sim/knobs.h"
#include "sim/profile.h"
#include "sim/state_store.h"

namespace sim {

inline constexpr uint32_t kIpmiDefault = protocol::kIpmiControlDefault;
inline constexpr uint32_t kIpmiModule0 = protocol::kIpmiControlModule0;
inline constexpr uint32_t kIpmiModule1 = protocol::kIpmiControlModule1;

// The response NetFn/LUN byte that a driver returns: request NetFn + 1, the request's LUN.
inline uint8_t response_netfn_byte(uint8_t netfn, uint8_t lun) {
  return protocol::netFnLun(protocol::responseNetFn(static_cast<protocol::NetFn>(netfn)), lun);
}

class Bmc {
 public:
  Bmc(const Profile& profile, StateStore& state, Knobs& knobs);

  // What the driver gets for one control request.
  struct DriverReply {
    std::optional<std::vector<uint8_t>> reply;  // nullopt: no answer
    // The BMC took the request and said nothing (a dropped reply, the reset window): a driver
    // gives such a request up only after its timeout. A request that no BMC took (an unknown
    // control code, a path that does not answer, one without a command byte) fails at once.
    bool silent = false;
  };
  DriverReply request(uint32_t code, const std::vector<uint8_t>& input);

  DispatchTable& commands() { return commands_; }
  DispatchTable& me_commands() { return me_commands_; }
  const Profile& profile() const { return profile_; }
  StateStore& state() { return state_; }
  Knobs& knobs() { return knobs_; }

  // Send Message: hands an IPMB frame (from the responder's address to the final checksum) to
  // whoever sits at its address; the answer lands in the receive queue. Returns the completion
  // code of the Send Message itself.
  uint8_t send_ipmb(uint8_t channel, const std::vector<uint8_t>& frame);
  // The receive queue: Get Message data (channel, then the answer frame without its first
  // address byte) in the order the answers arrived. An answer arrives once the engine's latency
  // has passed since its Send Message; one that finds the queue full is lost, as on a BMC.
  bool message_ready();
  std::optional<std::vector<uint8_t>> take_message();
  // Clear Message Flags: drops the answers that have arrived; those still on their way come
  // later.
  void clear_ready_messages();

  uint16_t reserve_sdr();
  uint16_t sdr_reservation() const { return sdr_reservation_; }

  // The BMC restarts: it answers nothing for the given time (platform::clock).
  void begin_reset(int64_t duration_ms);

 private:
  const Profile& profile_;
  StateStore& state_;
  Knobs& knobs_;
  DispatchTable commands_;
  DispatchTable me_commands_;
  // Moves the answers whose time has come into the receive queue.
  void deliver_arrived();

  struct AnswerInFlight {
    int64_t arrives_ms;
    std::vector<uint8_t> data;
  };
  std::deque<AnswerInFlight> in_flight_;  // by arrival time, then by Send Message
  std::deque<std::vector<uint8_t>> receive_queue_;
  uint16_t sdr_reservation_ = 0;
};

}  // namespace sim
