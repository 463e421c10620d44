// The guard is the being-changed bit of the BIOS progress byte in the BMC. A program that dies
// while it holds the guard leaves the bit set, so this program records in the registry which of
// its processes took the guard and when; a guard found set with such a record whose process is
// gone, or older than kBiosGuardStaleSeconds, is stale and taken over. A guard set by another
// program (or another machine) carries no record here and is always busy. The record speaks
// only for a bit that has stayed set since its catch: whenever this program sees the bit clear
// (at a catch, or at a release), the record is dropped, so a guard set later by someone else is
// never taken for ours.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "engine/bios_parameters.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "settings/bios_exchange.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {
namespace {

// Whether this process holds the guard between a catch and its release, and whether block 1
// was written since the catch.
bool held_here = false;
bool written_here = false;

bool process_alive(uint32_t pid) {
  if (pid == 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool recorded_guard_is_stale() {
  using platform::registry::Key;
  using platform::registry::Status;
  Key key;
  uint32_t pid = 0;
  uint32_t taken = 0;
  if (Key::open(kBiosGuardKey, key) != Status::Ok ||
      key.get_dword(kBiosGuardProcess, pid) != Status::Ok ||
      key.get_dword(kBiosGuardTime, taken) != Status::Ok) {
    return false;
  }
  const int64_t age = static_cast<int64_t>(platform::clock::wall_time()) - taken;
  if (age > kBiosGuardStaleSeconds || age < 0) return true;
  if (pid == static_cast<uint32_t>(getpid())) return !held_here;
  return !process_alive(pid);
}

void record_guard() {
  using platform::registry::Key;
  Key key;
  if (Key::create(kBiosGuardKey, key) != platform::registry::Status::Ok) return;
  key.set_dword(kBiosGuardProcess, static_cast<uint32_t>(getpid()));
  key.set_dword(kBiosGuardTime, static_cast<uint32_t>(platform::clock::wall_time()));
}

void forget_guard() { platform::registry::delete_key(kBiosGuardKey); }

// After a failed release: the guard stays ours to take over only while the bit is still seen
// set (the write may have gone through with its reply lost).
void keep_record_only_while_set() {
  uint8_t current = 0;
  if (engine::readBiosByte(engine::kBiosBankNext, engine::kBiosStatusOffset, &current) == 0 &&
      (current & engine::kBiosBeingChanged) == 0) {
    forget_guard();
  }
}

}  // namespace

void note_bios_write() { written_here = true; }

}  // namespace settings

using namespace settings;

int catch_biosInProg(uint8_t* status) {
  uint8_t value = 0;
  if (getBios_inProgress(&value) != 0) return -1;
  if (value & engine::kBiosBeingChanged) {
    if (!recorded_guard_is_stale()) return 1;
    put_log("catch_biosInProg", __LINE__,
            text_printf("taking over a stale BIOS change guard : %x", value));
  } else {
    // Whoever sets the bit from now on is not the holder of an earlier record.
    forget_guard();
  }
  value |= engine::kBiosBeingChanged;
  if (setBios_inProgress(value) != 0) return -1;
  record_guard();
  held_here = true;
  written_here = false;
  *status = value;
  return 0;
}

int release_biosInProg(uint8_t status, int changed) {
  // Bits the BIOS changed since the catch stay as they are now.
  uint8_t value = status;
  uint8_t current = 0;
  bool seen_clear = false;
  if (engine::readBiosByte(engine::kBiosBankNext, engine::kBiosStatusOffset, &current) == 0) {
    value = current;
    seen_clear = (current & engine::kBiosBeingChanged) == 0;
  }
  value &= static_cast<uint8_t>(~engine::kBiosBeingChanged);
  if (changed == 1 || written_here) value |= kBiosChangedBit;
  const int result = setBios_inProgress(value);
  // Whatever the write gave, this process no longer changes the BIOS settings: a guard left set
  // here is its own to take over at the next catch.
  held_here = false;
  written_here = false;
  if (result != 0) {
    put_log("release_biosInProg", __LINE__, text_printf("setBios_inProgress Error : %d", result));
    if (seen_clear) {
      forget_guard();  // cleared by someone else since the catch: the record speaks for nothing
    } else {
      keep_record_only_while_set();
    }
    return result;
  }
  forget_guard();
  return 0;
}
