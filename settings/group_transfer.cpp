/*
 * Moves a settings group between the BMC and the image, with the group's own reader and writer
 * doing the JSON work. Failures of the transfer and of the allocation are logged here under the
 * group's names.
 */
#include "settings/group_transfer.h"

#include <cstdlib>

#include "settings/allocation.h"
#include "settings/config_documents.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {

int fetch_group(uint8_t kind, const GroupTransfer& group) {
  char* text = nullptr;
  int result = engine().getBmcBackupData(kind, &text);
  if (result != 0) {
    put_log(group.fetch_name, __LINE__, text_printf(group.fetch_error, result));
  } else {
    // The text is freed right after this, so the reader must copy what it keeps.
    result = group.reader(text);
  }
  std::free(text);
  return result;
}

int store_group(uint8_t kind, const GroupTransfer& group) {
  char* text = static_cast<char*>(allocate(kDocumentTextSize));
  if (text == nullptr) {
    put_log(group.store_name, __LINE__, group.allocation_error);
    return -1;
  }
  text[0] = '\0';
  // With -1 the writer has released the text already; freeing it here would do so twice.
  if (group.writer(text) == -1) return -1;
  const int result = engine().setBmcBackupData(kind, text);
  if (result != 0) put_log(group.store_name, __LINE__, group.store_error);
  std::free(text);
  return result;
}

namespace {

const GroupTransfer kNetworkGroup{
    "get_bmcNetwork",
    "getBmcBackupData(network) error ret=%d",
    parseJsonDataNetwork,
    "set_bmcNetwork",
    "set_bmcNetwork malloc error",
    createJsonDataNetwork,
    "setBmcBackupData error",
};

// Asked on each call, so a fetch or store uses the kind in force at that moment.
uint8_t network_kind() { return static_cast<uint8_t>(engine().getNetworkKind()); }

}  // namespace
}  // namespace settings

int get_bmcNetwork() {
  return settings::fetch_group(settings::network_kind(), settings::kNetworkGroup);
}

int set_bmcNetwork() {
  return settings::store_group(settings::network_kind(), settings::kNetworkGroup);
}
