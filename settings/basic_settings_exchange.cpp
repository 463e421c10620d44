// The miscellaneous page's record: the basic group (fetched and stored whole), PEF on or off
// and the standby power saving of the BIOS block after reboot.
#include <cstdlib>
#include <cstring>

#include "settings/allocation.h"
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/exchange_calls.h"
#include "settings/json_document.h"
#include "settings/record_values.h"
#include "settings/settings_exchange.h"

namespace settings {
namespace {

auto& basic() { return config_image().BASICCONFIG; }

constexpr const char* kFullBehaviorWords[] = {"STOP", "CLEAR", "OVERWRITE"};
constexpr WordList kFullBehaviors{kFullBehaviorWords, 3, 0, 2};
// A word's position is the number the record carries: POWERON stands at 2, the value of
// kAcLinkPowerOn, so reordering the words would change what rec->acLink means.
constexpr const char* kAcLinkWords[] = {"POWEROFF", "LASTSTATE", "POWERON"};
constexpr WordList kAcLinks{kAcLinkWords, 3, 1, 2};
constexpr uint32_t kAcLinkPowerOn = 2;
constexpr uint8_t kBiosBlockAfterReboot = 1;

// Brings the basic group into the image. A failed transfer returns the engine's own result, a text
// that cannot be parsed returns -1. text starts as null, so the one free at the end also holds
// when no text was delivered.
int fetch_basic() {
  char* text = nullptr;
  int result = engine().getBmcBackupData(0, &text);
  if (result != 0) {
    put_log("get_bmcMisc", __LINE__, text_printf("getBmcBackupData(misc) error ret=%d", result));
  } else if (parseJsonDataMisc(text) != 0) {
    result = -1;
  }
  std::free(text);
  return result;
}

}  // namespace
}  // namespace settings

using namespace settings;

// Clears the record, refreshes the image and then fills the record step by step, so an early
// return leaves the later fields cleared. A result of 2 means that only the BIOS part could not be
// read.
int get_bmcMisc(BmcMiscRec* rec) {
  clear_record(*rec);
  if (const int result = fetch_basic(); result != 0) return result;
  const auto& image = basic();
  const ExchangeCalls& calls = exchange_engine();
  if (calls.is_RandomSupport() == 0) {
    rec->randomDelay = -2;
  } else {
    // The image has no field for the random delay being on; it is derived from the time. A
    // DELAYTIME of 30 gives 1, a DELAYTIME of 0 gives 0, and -2 marks a machine without the
    // function.
    rec->randomDelay = image.POWEROPTION.DELAYTIME != 0 ? 1 : 0;
  }
  rec->delayTime = static_cast<uint32_t>(calls.getDelayTime());
  rec->fullBehavior = kFullBehaviors.index_of(image.SEL.FULLBEHAVIOR);
  rec->acLink = kAcLinks.index_of(image.POWEROPTION.ACLINK);
  if (!number_text(rec->delay, image.POWEROPTION.DELAYTIME)) {
    put_log("get_bmcMisc", __LINE__,
            text_printf("DELAYTIME %d does not fit", image.POWEROPTION.DELAYTIME));
    return -1;
  }
  // The record counts these switches the other way round from the image: set_bmcMisc turns a valid
  // of 0 into a VALID of 1.
  rec->valid = switch_off(image.MANAGEMENT.VALID);
  rec->redirValid = switch_off(image.MANAGEMENT.REDIRVALID);
  copy_text(rec->password, image.MANAGEMENT.PASSWORD);
  const int pef = calls.getPEF_Enable();
  if (pef == -1) {
    put_log("get_bmcMisc", __LINE__, "getPEF_Enable error");
    return -1;
  }
  rec->pefOff = static_cast<uint32_t>(pef);  // 1 disabled, 0 enabled
  if (calls.is_StandbyPwSv() != 1) {
    rec->standbyPwSv = -2;
    return 0;
  }
  if (calls.get_biosStatus() != 0) {
    rec->standbyPwSv = -1;
    put_log("get_bmcMisc", __LINE__, "get_biosStatus error");
    return 2;
  }
  const int saving = calls.getBios_StandbyPwSv(kBiosBlockAfterReboot);
  if (saving == -1) {
    put_log("get_bmcMisc", __LINE__, "getBios_StandbyPwSv error");
    return -1;
  }
  if (saving == 0) {
    rec->standbyPwSv = 0;
    // With a standby power saving value of 0 the page shows POWERON, whatever ACLINK said in the
    // basic group.
    rec->acLink = kAcLinkPowerOn;
  } else {
    rec->standbyPwSv = 1;
  }
  return 0;
}

// Sends the whole group, so image fields that are not set here, ACCESSLOG among them, go out as
// the last parse left them. PEF is switched only after the group was accepted.
int set_bmcMisc(BmcMiscRec* rec) {
  char* text = static_cast<char*>(allocate(kDocumentTextSize));
  if (text == nullptr) {
    put_log("set_bmcMisc", __LINE__, "set_bmcMisc malloc error");
    return -1;
  }
  text[0] = '\0';
  auto& image = basic();
  kFullBehaviors.write(image.SEL.FULLBEHAVIOR, rec->fullBehavior);
  kAcLinks.write(image.POWEROPTION.ACLINK, rec->acLink);
  // For POWEROFF, value 0, the image keeps its old delay. Otherwise a randomDelay of 0 stores 0,
  // while 1 and also -2 store the number in rec->delay.
  if (rec->acLink != 0) {
    image.POWEROPTION.DELAYTIME = rec->randomDelay != 0 ? text_number(rec->delay) : 0;
  }
  // Switching management off leaves the password and REDIRVALID in the image as they were. RCVALID
  // follows VALID in both cases.
  if (rec->valid != 0) {
    image.MANAGEMENT.VALID = 0;
    image.MANAGEMENT.RCVALID = 0;
  } else {
    image.MANAGEMENT.VALID = 1;
    image.MANAGEMENT.RCVALID = 1;
    copy_text(image.MANAGEMENT.PASSWORD, rec->password);
    image.MANAGEMENT.REDIRVALID = flag_on(rec->redirValid);
  }
  createJsonDataMisc(text);
  const int result = engine().setBmcBackupData(0, text);
  std::free(text);
  if (result != 0) {
    put_log("set_bmcMisc", __LINE__, "setBmcBackupData error");
    return result;
  }
  // The setter takes 1 for enabled, the reverse of what getPEF_Enable returns, so a pefOff of 1 is
  // sent as 0.
  exchange_engine().setPEF_Enable(rec->pefOff != 0 ? 0 : 1);
  return 0;
}
