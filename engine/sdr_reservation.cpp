#include "engine/sdr_reservation.h"

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/reply_length.h"
#include "protocol/message.h"

namespace engine {

SdrRead sdrReadStep(int result, const uint8_t* response, uint8_t length) {
  if (result == 0) return SdrRead::Done;
  const protocol::ReplyReader reply(response, length);
  if (reply.completionCode() == protocol::cc::kReservationCancelled) return SdrRead::Cancelled;
  return sdrReadOf(heard(result, reply, 3));
}

SdrRead withSdrReservation(const std::function<SdrRead(const uint8_t* reservation)>& read,
                           const char* function) {
  // Other hosts of the library reserve no SDR between this reservation and its reads, unless a
  // busy answer lets them in while it waits (a caller's own hold through bmc_LockMutex is kept
  // then): a reservation cancelled meanwhile is renewed below.
  const LibraryLock lock(kIpmiMutexName, function);
  if (!lock.owns()) return SdrRead::Failed;
  for (int renewal = 0; renewal < kSdrReservationsMax; ++renewal) {
    uint8_t response[kIpmiBufferSize] = {};
    uint8_t length = 0;
    const int result =
        sendCommand(protocol::Request(protocol::StorageCommand::ReserveSdrRepository), response,
                    nullptr, &length);
    const SdrRead reserved =
        sdrReadOf(heard(result, protocol::ReplyReader(response, length), 5, function, __LINE__));
    if (reserved != SdrRead::Done) return reserved;
    const uint8_t reservation[2] = {response[3], response[4]};
    const SdrRead outcome = read(reservation);
    if (outcome != SdrRead::Cancelled) return outcome;
    putLogf(function, __LINE__, "SDR reservation cancelled, retry count:[%d]", renewal);
  }
  putLogf(function, __LINE__, "SDR reservation cancelled %d times", kSdrReservationsMax);
  return SdrRead::Cancelled;
}

}  // namespace engine
