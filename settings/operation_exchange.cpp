/*
 * Moves the remote KVM and media settings between the shared configuration image and the page
 * records, and passes the boot device straight to the engine. Getters fetch the group first when
 * reload is 1. Setters change the image in memory and then store the whole group, the KVM one only
 * when commit is 1.
 */
#include "settings/operation_exchange.h"

#include <cstring>

#include "engine/boot_options.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/record_values.h"

namespace settings {
namespace {

// Position in each list is the number used in the record, so the order of the words must not
// change.
const char* const kCursorWords[] = {"SINGLE", "DOUBLE"};
const char* const kCoordinateWords[] = {"RELATIVE", "ABSOLUTE"};
const char* const kKeyboardWords[] = {"JP", "EN", "FR", "DE"};
// Any non-zero field is the second word; an unknown keyboard reads as EN and any other index
// is written as DE.
const WordList kCursor{kCursorWords, 2, 0, 1};
const WordList kCoordinate{kCoordinateWords, 2, 0, 1};
const WordList kKeyboard{kKeyboardWords, 4, 1, 3};

// KVM and media share the encryption switch and the two ports.
template <typename Image, typename Rec>
void read_ports(const Image& image, Rec* rec) {
  // The record holds the reverse of the image switch: ENCRYPT 1 reads as 0, and write_ports turns
  // it back.
  rec->encrypt = switch_off(image.ENCRYPT);
  number_text(rec->port, image.PORT);
  number_text(rec->portEnc, image.PORTENC);
}

template <typename Image, typename Rec>
void write_ports(const Rec* rec, Image& image) {
  image.ENCRYPT = flag_on(rec->encrypt);
  image.PORT = text_number(rec->port);
  image.PORTENC = text_number(rec->portEnc);
}

int reload_operation(int reload, const char* function, const char* message) {
  if (reload != 1) return 0;
  const int result = get_bmcOperation();
  if (result != 0) put_log(function, __LINE__, message);
  return result;
}

int store_operation(const char* function, const char* message) {
  const int result = set_bmcOperation();
  if (result != 0) put_log(function, __LINE__, message);
  return result;
}

}  // namespace
}  // namespace settings

using namespace settings;

int get_bmcOprtKvm(BmcOprtKvmRec* rec, int reload) {
  const int result =
      reload_operation(reload, "get_bmcOprtKvm", "get_bmcOperation(Remote KVM) error");
  if (result != 0) return result;
  const auto& kvm = config_image().OPERATIONCONFIG.REMOTEKVM;
  // Cleared only after the reload has succeeded, so on failure the caller's record is unchanged.
  std::memset(rec, 0, sizeof *rec);
  read_ports(kvm, rec);
  rec->cursor = kCursor.index_of(kvm.CURSORMODE);
  rec->coordinate = kCoordinate.index_of(kvm.COORDINATEMODE);
  rec->kbType = kKeyboard.index_of(kvm.KBTYPE);
  return 0;
}

int set_bmcOprtKvm(BmcOprtKvmRec* rec, int commit) {
  auto& kvm = config_image().OPERATIONCONFIG.REMOTEKVM;
  write_ports(rec, kvm);
  // Any non-zero value is brought down to 1 first, so a cursor of 5 is written as DOUBLE.
  kCursor.write(kvm.CURSORMODE, rec->cursor != 0 ? 1 : 0);
  kCoordinate.write(kvm.COORDINATEMODE, rec->coordinate != 0 ? 1 : 0);
  kKeyboard.write(kvm.KBTYPE, rec->kbType);
  if (commit != 1) return 0;
  return store_operation("set_bmcOprtKvm", "set_bmcOperation(Kvm) error");
}

int get_bmcOprtMdia(BmcOprtMdiaRec* rec, int reload) {
  const int result =
      reload_operation(reload, "get_bmcOprtMdia", "get_bmcOperation(Remote Media) error");
  if (result != 0) return result;
  std::memset(rec, 0, sizeof *rec);
  read_ports(config_image().OPERATIONCONFIG.REMOTEMEDIA, rec);
  return 0;
}

// There is no commit argument, so each call stores the group. The document covers both sections,
// so KVM changes left uncommitted by set_bmcOprtKvm go out with it.
int set_bmcOprtMdia(BmcOprtMdiaRec* rec) {
  write_ports(rec, config_image().OPERATIONCONFIG.REMOTEMEDIA);
  return store_operation("set_bmcOprtMdia", "set_bmcOperation(Media) error");
}

int get_bmcCtrl(uint32_t* device) {
  // Kept signed until -1 has been ruled out, since the cast would turn it into a huge device
  // number. On failure the caller's value is not touched.
  const int value = getBoot_Device();
  if (value == -1) {
    put_log("get_bmcCtrl", __LINE__, "getBoot_Device error");
    return -1;
  }
  *device = static_cast<uint32_t>(value);
  return 0;
}

int set_bmcCtrl(uint32_t* device) {
  if (setBoot_Device(*device) == -1) {
    put_log("set_bmcCtrl", __LINE__, "setBoot_Device error");
    return -1;
  }
  return 0;
}
