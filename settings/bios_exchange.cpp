/*
 * Moves the basic, serial port and console redirection settings of the BIOS between the page's
 * records and the BMC. A getter hands its block reader to read_blocks, which fills one record per
 * block; a setter passes a single record on to the engine's setters. Setters note their write
 * first, for release_biosInProg to find, but take no guard themselves: catch_biosInProg belongs
 * before them, as it resets that note. Failing engine calls are logged and come back as -1.
 */
#include "settings/bios_exchange.h"

#include <cstring>

#include "engine/bios_parameters.h"
#include "engine/machine_info.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {
namespace {

// Entry i fills record i of a getter's array, so this order is also the order of the records.
constexpr uint8_t kBlocks[] = {engine::kBiosBankCurrent, engine::kBiosBankNext,
                               engine::kBiosBankDefault};

// The POST-end control byte's three switches in one order for reading and writing: bit 0
// (inverted) POST error pause, bit 1 (as it stands) the action on a memory error, bit 2
// (inverted) CLI setup.
struct PostEndFields {
  uint32_t* postErrorPause;
  uint32_t* memoryError;
  uint32_t* cliSetup;
};

// The pointers lead into rec itself, so reading through them fills the record, and they hold only
// as long as it lives.
PostEndFields post_end_fields(BiosBasicRec& rec) {
  return {&rec.postErrorPause, &rec.memoryError, &rec.cliSetup};
}

// The power control values travel in a block whose fields 3 and 4 are the two items.
constexpr int kPowerBlockSize = 5;
constexpr int kStandbyField = 3;
constexpr int kFanField = 4;

int read_basic(uint8_t block, BiosBasicRec& rec) {
  const PostEndFields post = post_end_fields(rec);
  if (getBios_PostEndCtrl(block, post.postErrorPause, post.memoryError, post.cliSetup) != 0) {
    put_log("get_biosBasic", __LINE__, text_printf("getBios_PostEndCtrl(%d) Error", block));
    return -1;
  }
  // Without power control the standby item becomes -2 and advancedFanControl keeps the 0 that
  // read_blocks put there.
  if (is_PowerCtrl() != 1) {
    rec.standbyPowerSave = -2;
    return 0;
  }
  uint32_t power[kPowerBlockSize] = {};
  if (getBios_PowerCtrl(block, power) == -1) {
    put_log("get_biosBasic", __LINE__, text_printf("getBios_PowerCtrl(%d) Error", block));
    return -1;
  }
  rec.standbyPowerSave = static_cast<int32_t>(power[kStandbyField]);
  rec.advancedFanControl = power[kFanField];
  return 0;
}

// A failure at port B also costs the values of port A, since read_blocks clears the whole record
// of a failing block.
int read_serial(uint8_t block, BiosSrlPortRec& rec) {
  if (getBios_SerialConf(block, engine::kBiosSerialAOffset, &rec.serialA, &rec.baseA, &rec.irqA) !=
      0) {
    put_log("get_biosSrlPort", __LINE__, text_printf("getBios_SerialConf A(%d) Error", block));
    return -1;
  }
  if (getBios_SerialConf(block, engine::kBiosSerialBOffset, &rec.serialB, &rec.baseB, &rec.irqB) !=
      0) {
    put_log("get_biosSrlPort", __LINE__, text_printf("getBios_SerialConf B(%d) Error", block));
    return -1;
  }
  return 0;
}

int read_redirection(uint8_t block, BiosConsRedirRec& rec) {
  uint32_t fields[engine::kRedirectionFields] = {};
  if (getBios_RedrctConf(block, fields) != 0) {
    put_log("get_biosConsRedir", __LINE__, text_printf("getBios_RedrctConf(%d) Error", block));
    return -1;
  }
  // This order must match the list in set_biosConsRedir: fields[2] is the baud rate in both. The
  // list also needs an entry for each of the kRedirectionFields values, as the loop below runs by
  // that count.
  uint32_t* out[] = {&rec.redirectionPort, &rec.terminalType,     &rec.baudRate,
                     &rec.dataBits,        &rec.stopBits,         &rec.parity,
                     &rec.flowControl,     &rec.continueAfterPost};
  for (int i = 0; i < engine::kRedirectionFields; ++i) *out[i] = fields[i];
  return 0;
}

// Clears and fills each block in turn; a failing block stays cleared and ends the read, the
// blocks after it keep what they held.
template <typename Rec>
int read_blocks(Rec* recs, int (*read)(uint8_t, Rec&)) {
  for (int i = 0; i < engine::kBiosBanks; ++i) {
    std::memset(&recs[i], 0, sizeof recs[i]);
    if (read(kBlocks[i], recs[i]) != 0) {
      // A reader can fail halfway, as read_basic does when the power values fail after the
      // POST-end switches were read; clearing again removes such partial values. If block 1 fails,
      // record 0 stays filled, record 1 is zero and record 2 is untouched.
      std::memset(&recs[i], 0, sizeof recs[i]);
      return -1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace settings

using namespace settings;

// The area's validity is asked for only once the signature has been accepted; either one failing
// gives -1, which get_bmcMisc turns into its result 2.
int get_biosStatus() {
  if (getBios_Signature() == 0 && getBios_areaValid() == 0) return 0;
  put_log("get_biosStatus", __LINE__, "BIOS(OOB) is Disable");
  return -1;
}

int get_biosBasic(BiosBasicRec* recs) { return read_blocks(recs, read_basic); }

int set_biosBasic(BiosBasicRec* rec) {
  // Noted before the first engine call rather than after success, so that a write that fails
  // partway still counts as a change at the release.
  note_bios_write();
  const PostEndFields post = post_end_fields(*rec);
  int result = setBios_PostEndCtrl(*post.postErrorPause, static_cast<int>(*post.memoryError),
                                   *post.cliSetup);
  if (result != 0) {
    put_log("set_biosBasic", __LINE__, text_printf("setBios_PostEndCtrl Error : %d", result));
    return -1;
  }
  // The same test as in read_basic, so the -2 that stands for a missing power control is not sent
  // as a setting.
  if (is_PowerCtrl() != 1) return 0;
  // Only fields 3 and 4 are filled; the other three go out as 0.
  uint32_t power[kPowerBlockSize] = {};
  power[kStandbyField] = static_cast<uint32_t>(rec->standbyPowerSave);
  power[kFanField] = rec->advancedFanControl;
  result = setBios_PowerCtrl(power);
  // The POST-end switches are already written at this point and stay so, although the result is
  // -1.
  if (result != 0) {
    put_log("set_biosBasic", __LINE__, text_printf("setBios_PowerCtrl Error : %d", result));
    return -1;
  }
  return 0;
}

int get_biosSrlPort(BiosSrlPortRec* recs) { return read_blocks(recs, read_serial); }

int set_biosSrlPort(BiosSrlPortRec* rec) {
  note_bios_write();
  // Port A goes first and is not taken back when port B fails; the result is -1 for either port,
  // and only the log tells which one it was.
  int result = setBios_SerialConf(engine::kBiosSerialAOffset, rec->serialA, rec->baseA,
                                  static_cast<int>(rec->irqA));
  if (result != 0) {
    put_log("set_biosSrlPort", __LINE__, text_printf("setBios_SerialConf A Error : %d", result));
    return -1;
  }
  result = setBios_SerialConf(engine::kBiosSerialBOffset, rec->serialB, rec->baseB,
                              static_cast<int>(rec->irqB));
  if (result != 0) {
    put_log("set_biosSrlPort", __LINE__, text_printf("setBios_SerialConf B Error : %d", result));
    return -1;
  }
  return 0;
}

int get_biosConsRedir(BiosConsRedirRec* recs) { return read_blocks(recs, read_redirection); }

int set_biosConsRedir(BiosConsRedirRec* rec) {
  note_bios_write();
  const uint32_t fields[engine::kRedirectionFields] = {
      rec->redirectionPort, rec->terminalType, rec->baudRate,    rec->dataBits,
      rec->stopBits,        rec->parity,       rec->flowControl, rec->continueAfterPost};
  const int result = setBios_RedrctConf(fields);
  if (result != 0) {
    put_log("set_biosConsRedir", __LINE__, text_printf("setBios_RedrctConf Error : %d", result));
    return -1;
  }
  return 0;
}
