/*
 * Moves the power cap settings between the config image and the dialog's record, and checks the
 * values typed there. Reading fetches the group into the image first and then turns the fields of
 * the machine's own partition into text; writing goes the other way, changing the image and then
 * sending the group. The high-end range check works on the limits that reading left in the record,
 * so the record has to be filled before it is checked. The last check covers the node manager's
 * two policies and touches the record alone.
 */
#include <cstring>

#include "engine/machine_info.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/operation_exchange.h"
#include "settings/record_values.h"

namespace settings {
namespace {

constexpr int32_t kCapLimit = 65535;

// The partition this machine runs in: the second one's keys when it answers 1.
struct Partition {
  // References into the image, not copies: assigning to cap changes the document that is sent
  // next.
  int32_t& min;
  int32_t& max;
  int32_t& cap;
};

// Asks for the partition number at each call; an answer other than 1 selects the PAR1 keys.
Partition partition() {
  auto& doc = config_image().POWERCAPPING;
  if (is_PartitionNumber() == 1) {
    return {doc.PAR2MINPOWERCONSUMPTION, doc.PAR2MAXPOWERCONSUMPTION, doc.PAR2POWERCAPVALUE};
  }
  return {doc.PAR1MINPOWERCONSUMPTION, doc.PAR1MAXPOWERCONSUMPTION, doc.PAR1POWERCAPVALUE};
}

bool within(int32_t value, int32_t low, int32_t high) { return low <= value && value <= high; }

}  // namespace
}  // namespace settings

using namespace settings;

// Fetches before it reads the image, so the texts show the values just received. If the fetch
// fails, its code is returned and the record stays all zeros.
int get_bmcEcoConfigHighend(BmcEcoConfigHighendRec* rec) {
  std::memset(rec, 0, sizeof *rec);
  const int result = get_bmcPowerCapHighend();
  if (result != 0) return result;
  const auto& doc = config_image().POWERCAPPING;
  const Partition part = partition();
  number_text(rec->current, doc.CURRENTPOWERVALUE);
  rec->proactive = switch_off(doc.PROACTIVEMODE);
  number_text(rec->min, part.min);
  number_text(rec->max, part.max);
  number_text(rec->cap, part.cap);
  copy_text(rec->minCopy, rec->min);
  number_text(rec->limit, kCapLimit);
  // Both limits must be 0 to count as not supported: 0 and 500 still pass. The record is already
  // filled when -1 is returned.
  if (part.min == 0 && part.max == 0) {
    put_log("get_bmcEcoConfigHighend", __LINE__, "Power Threshold(Pa) Not Supported.");
    return -1;
  }
  return 0;
}

int set_bmcEcoConfigHighend(BmcEcoConfigHighendRec* rec) {
  auto& doc = config_image().POWERCAPPING;
  // The switch is inverted: 0 turns capping on. The cap is taken over in that case alone, so
  // switching off keeps the image's previous cap.
  if (rec->proactive == 0) {
    doc.PROACTIVEMODE = 1;
    partition().cap = text_number(rec->cap);
  } else {
    doc.PROACTIVEMODE = 0;
  }
  const int result = set_bmcPowerCapHighend();
  if (result != 0) put_log("set_bmcEcoConfigHighend", __LINE__, "set_bmcEcoConfigHighend() error.");
  return result;
}

int check_EcoValueRangeHighend(BmcEcoConfigHighendRec* rec) {
  if (rec->proactive != 0) return 0;
  // The upper bound is the limit text, filled with 65535, not the partition's maximum. With a
  // minimum of 200, a cap of 150 or 70000 is refused, and so is an empty field, which reads as 0.
  if (!within(text_number(rec->cap), text_number(rec->minCopy), text_number(rec->limit))) {
    put_log("check_EcoValueRangeHighend", __LINE__, "Out of range(Power Threshold(Pa)).");
    return -1;
  }
  return 0;
}

// With both policies on: minimum <= Pn <= Pa <= maximum.
int check_EcoValueRange(NodeManagerPowerRec* rec) {
  put_log("check_EcoValueRange", __LINE__, "***** check_EcoValueRange() *****");
  const int32_t pa = text_number(rec->paPower);
  const int32_t pn = text_number(rec->pnPower);
  const int32_t minimum = text_number(rec->powerMin);
  const int32_t maximum = text_number(rec->powerMax);
  const bool paOn = rec->paOff == 0;
  const bool pnOn = rec->pnOff == 0;
  // A policy that is off drops out of the chain and the outer limit takes its place. With both on,
  // Pn 300 and Pa 250 fail here because 250 is below 300, so the message names Pa.
  if (paOn && !within(pa, pnOn ? pn : minimum, maximum)) {
    put_log("check_EcoValueRange", __LINE__, "Out of range.(Power Threshold(Pa))");
    return -1;
  }
  if (pnOn && !within(pn, minimum, paOn ? pa : maximum)) {
    put_log("check_EcoValueRange", __LINE__, "Out of range.(Power Threshold(Pn))");
    return -1;
  }
  return 0;
}
