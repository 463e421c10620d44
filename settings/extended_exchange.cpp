/*
 * Translates between the extended settings in the configuration image and the small records that
 * callers use. Each getter fetches the whole group from the BMC and fills three records; each
 * setter changes its own members of the next set and stores the group. A setter does not fetch
 * first, so the other members of the next set go out with the values the image already holds.
 */
#include <cstring>

#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/operation_exchange.h"
#include "settings/record_values.h"

namespace settings {
namespace {

using Set = BmcConfigImage::ExtendedSet;

// Fetches the group and fills the current, next and default records in this order.
template <typename Rec>
int fetch_sets(Rec* recs, const char* function, const char* message,
               void (*fill)(const Set&, Rec&)) {
  // recs must have room for three records. When the fetch fails they are left untouched and its
  // code is passed on.
  const int result = get_bmcExtension();
  if (result != 0) {
    put_log(function, __LINE__, message);
    return result;
  }
  const auto& image = config_image();
  const Set* sets[] = {&image.EXTENDEDCONFIG_CURRENT, &image.EXTENDEDCONFIG_NEXT,
                       &image.EXTENDEDCONFIG_DEFAULT};
  for (int i = 0; i < 3; ++i) {
    // Clears the record first, so that whatever fill does not set reads as 0.
    std::memset(&recs[i], 0, sizeof recs[i]);
    fill(*sets[i], recs[i]);
  }
  return 0;
}

// The caller must have put its values into next_set() before this, because the text is made from
// the image.
int store_next(const char* function, const char* message) {
  const int result = set_bmcExtension();
  if (result != 0) put_log(function, __LINE__, message);
  return result;
}

Set& next_set() { return config_image().EXTENDEDCONFIG_NEXT; }

}  // namespace
}  // namespace settings

using namespace settings;

int get_bmcExtFault(BmcExtFaultRec* recs) {
  return fetch_sets<BmcExtFaultRec>(recs, "get_bmcExtFault", "get_bmcExtFault() error.",
                                    [](const Set& set, BmcExtFaultRec& rec) {
                                      rec.degradedBoot = switch_off(set.DEGRADEDSERVERBOOTPOLICY);
                                      rec.failingUnit = switch_off(set.FAILINGUNITREMOVALMODE);
                                      rec.frb2 = switch_off(set.FRB2MONITORING);
                                    });
}

int set_bmcExtFault(BmcExtFaultRec* rec) {
  Set& next = next_set();
  // The record's sense is the reverse of the image's: 1 is stored as 0, and other values, such as
  // 0 or 2, as 1.
  next.DEGRADEDSERVERBOOTPOLICY = rec->degradedBoot != 1 ? 1 : 0;
  next.FAILINGUNITREMOVALMODE = rec->failingUnit != 1 ? 1 : 0;
  next.FRB2MONITORING = rec->frb2 != 1 ? 1 : 0;
  return store_next("set_bmcExtFault", "set_bmcExtFault() error.");
}

int get_bmcExtDiagnostics(BmcExtDiagnosticsRec* recs) {
  return fetch_sets<BmcExtDiagnosticsRec>(
      recs, "get_bmcExtDiagnostics", "get_bmcExtDiagnostics() error.",
      [](const Set& set, BmcExtDiagnosticsRec& rec) {
        rec.periodicDiagnosis = switch_off(set.PERIODICDIAGNOSIS);
      });
}

int set_bmcExtDiagnostics(BmcExtDiagnosticsRec* rec) {
  next_set().PERIODICDIAGNOSIS = rec->periodicDiagnosis != 1 ? 1 : 0;
  return store_next("set_bmcExtDiagnostics", "set_bmcExtDiagnostics() error.");
}

int get_bmcExtConfig(BmcExtConfigRec* recs) {
  return fetch_sets<BmcExtConfigRec>(
      recs, "get_bmcExtConfig", "get_bmcExtConfig() error.",
      [](const Set& set, BmcExtConfigRec& rec) {
        rec.masterClk = static_cast<uint32_t>(set.MASTERCLKSELLECTION);
        rec.sparePcie = static_cast<uint32_t>(set.SPAREPCIECONFIGMODE);
      });
}

int set_bmcExtConfig(BmcExtConfigRec* rec) {
  Set& next = next_set();
  // These two are not switches, so their numbers pass unchanged apart from the cast.
  next.MASTERCLKSELLECTION = static_cast<int32_t>(rec->masterClk);
  next.SPAREPCIECONFIGMODE = static_cast<int32_t>(rec->sparePcie);
  return store_next("set_bmcExtConfig", "set_bmcExtConfig() error.");
}
