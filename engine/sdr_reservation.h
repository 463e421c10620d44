#pragma once
// Reads of the SDR repository under a reservation. Any host's Reserve SDR Repository cancels the
// reservation before it, and a request that the BMC answered "reservation cancelled" can never
// succeed as it stands: the read is repeated under a new reservation instead.
#include <cstdint>
#include <functional>

#include "engine/reply_length.h"

namespace engine {

// Reservations one read takes before it gives up.
inline constexpr int kSdrReservationsMax = 16;

// Unanswered: the BMC gave no whole answer (engine/reply_length.h), which says nothing of the
// repository.
enum class SdrRead { Done, Failed, Cancelled, Unanswered };

// A request's end as a step of a read: the BMC's refusal fails it, no whole answer leaves it
// unanswered.
constexpr SdrRead sdrReadOf(Heard heard) {
  switch (heard) {
    case Heard::Answered:
      return SdrRead::Done;
    case Heard::Refused:
      return SdrRead::Failed;
    case Heard::Nothing:
      break;
  }
  return SdrRead::Unanswered;
}

// A request's result as a step of a read: Cancelled when the BMC answered 0xC5.
SdrRead sdrReadStep(int result, const uint8_t* response, uint8_t length);

// Reserves the repository and runs read with the reservation ID (2 bytes, as the BMC sent it),
// both under the request lock; reserves again and repeats while read comes back Cancelled (a
// host outside the library reserved meanwhile), kSdrReservationsMax reservations at most. The
// lines it logs carry the caller's name.
SdrRead withSdrReservation(const std::function<SdrRead(const uint8_t* reservation)>& read,
                           const char* function = __builtin_FUNCTION());

}  // namespace engine
