#pragma once
#include <cstdint>

#include "platform/export.h"

// A settings group moves whole between the BMC and the configuration image: the fetch reads
// the group's block and gives it to the group's reader, the store has the group's writer
// render it and writes it as the block.
namespace settings {

struct GroupTransfer {
  const char* fetch_name;   // the fetch's name in the log
  const char* fetch_error;  // "%d" takes the transfer's result
  int (*reader)(const char* text);
  const char* store_name;
  const char* allocation_error;
  // Fills the heap text; -1 when it failed and released the text.
  int (*writer)(char*& text);
  const char* store_error;
};

// The transfer's result when it failed, else the reader's.
int fetch_group(uint8_t kind, const GroupTransfer& group);
// -1 when no text could be made, else the transfer's result (0, 1 when the BMC is busy with
// another transfer, or its failure code).
int store_group(uint8_t kind, const GroupTransfer& group);

}  // namespace settings

// The groups' fetch and store. The network group is that of the network kind in use (2, or 81
// for the standby side).
extern "C" {
HALWICK_EXPORT int get_bmcNetwork();
HALWICK_EXPORT int set_bmcNetwork();
HALWICK_EXPORT int get_bmcUserAccount();
HALWICK_EXPORT int set_bmcUserAccount();
HALWICK_EXPORT int get_bmcAlert();
HALWICK_EXPORT int set_bmcAlert();
HALWICK_EXPORT int get_bmcOperation();
HALWICK_EXPORT int set_bmcOperation();
HALWICK_EXPORT int get_bmcPowerCapHighend();
HALWICK_EXPORT int set_bmcPowerCapHighend();
HALWICK_EXPORT int get_bmcExtension();
HALWICK_EXPORT int set_bmcExtension();
}
