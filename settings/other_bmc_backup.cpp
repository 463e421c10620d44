/*
 * Saves the PEF switch, the boot device and two agent addresses as one line of text, and restores
 * them to the active modules. The backup reads all values before it writes the file. The restore
 * checks the whole line before sending anything, then selects each active module in turn and gives
 * it the same values. The module selection is shared state, which the restore clears at the end.
 */
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/boot_options.h"
#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "engine/pef_commands.h"
#include "platform/files.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/tool_backups.h"

namespace settings {
namespace {

constexpr const char* kOtherBmcFile = "bmc_other.dat";

// A pefOff of 0 means PEF is on. Each agent address is held as four bytes in the order they are
// written in the file.
struct OtherBmcValues {
  int pefOff = 0;
  int bootDevice = 0;
  uint8_t agents[2][4] = {};
};

// Exactly eight hex digits make four bytes. parse_line depends on this check, as std::stoul throws
// on text that is not a number.
bool is_hex_address(const std::string& field) {
  if (field.size() != 8) return false;
  for (char c : field) {
    // The cast matters because isxdigit is undefined for negative char values other than EOF.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The stored line; 0, or -1 with the reason logged.
int parse_line(const std::string& line, OtherBmcValues& values) {
  std::vector<std::string> fields;
  std::istringstream words(line);
  // Splits at any run of white space. Fields after the fourth are ignored.
  for (std::string word; words >> word;) fields.push_back(word);
  const char* fn = "execute_other_bmc_restore";
  if (fields.empty()) {
    put_log(fn, __LINE__, "No PEF setting");
    return -1;
  }
  // Compares the whole word, so "01" is refused as well as "2".
  if (fields[0] != "0" && fields[0] != "1") {
    put_log(fn, __LINE__, text_printf("Invalid PEF setting(%s)", fields[0].c_str()));
    return -1;
  }
  values.pefOff = fields[0][0] - '0';
  if (fields.size() < 2) {
    put_log(fn, __LINE__, "No Boot setting");
    return -1;
  }
  if (fields[1].size() != 1 || fields[1][0] < '0' || fields[1][0] > '7') {
    put_log(fn, __LINE__, text_printf("Invalid Boot setting(%s)", fields[1].c_str()));
    return -1;
  }
  values.bootDevice = fields[1][0] - '0';
  for (int n = 0; n < 2; ++n) {
    // Agent 0 needs three fields on the line and agent 1 needs four.
    if (fields.size() < static_cast<size_t>(3 + n)) {
      put_log(fn, __LINE__, text_printf("No Agent(%d) IP Addr", n));
      return -1;
    }
    const std::string& field = fields[2 + n];
    if (!is_hex_address(field)) {
      put_log(fn, __LINE__, text_printf("Invalid Agent(%d) IP Addr(%s)", n, field.c_str()));
      return -1;
    }
    for (int i = 0; i < 4; ++i) {
      // Two digits make one byte: "C0A80001" becomes 192, 168, 0, 1.
      values.agents[n][i] = static_cast<uint8_t>(std::stoul(field.substr(i * 2, 2), nullptr, 16));
    }
  }
  return 0;
}

// The module's commands in order; the first failure ends them. 0 or its code.
int restore_module(int module, const OtherBmcValues& values) {
  // Must come first, as it picks the module the commands below go to. The selection is left in
  // place for the caller to clear.
  setBmcModule(module);
  const char* fn = "execute_other_bmc_restore";
  int result = setPEF_Enable(values.pefOff == 0 ? 1 : 0);
  if (result != 0) {
    put_log(fn, __LINE__, text_printf("Failed to restore PEF setting(%d)", module));
    return result;
  }
  result = setBoot_Device(static_cast<uint32_t>(values.bootDevice));
  if (result != 0) {
    put_log(fn, __LINE__, text_printf("Failed to restore Boot setting(%d)", module));
    return result;
  }
  result = setNvram_AgentIp(values.agents[0], values.agents[1]);
  if (result != 0) {
    put_log(fn, __LINE__, text_printf("Failed to restore Agent IP Addr(%d)", module));
  }
  return result;
}

}  // namespace
}  // namespace settings

using settings::put_log;
using settings::text_printf;

extern "C" int execute_other_bmc_backup(const char* folder) {
  const char* fn = "execute_other_bmc_backup";
  // Stored as returned. The restore accepts only 0 or 1 here and passes setPEF_Enable the opposite
  // value.
  const int pefOff = getPEF_Enable();
  if (pefOff == -1) {
    put_log(fn, __LINE__, "Failed to get PEF setting");
    return -1;
  }
  const int boot = getBoot_Device();
  if (boot == -1) {
    put_log(fn, __LINE__, "Failed to get Boot Device");
    return -1;
  }
  uint8_t a[4] = {};
  uint8_t b[4] = {};
  if (getNvram_AgentIp(a, b) == -1) {
    put_log(fn, __LINE__, "Failed to get Agent IP Address");
    return -1;
  }
  const std::string path = platform::files::join(folder ? folder : "", settings::kOtherBmcFile);
  // Gives a line such as "0 2 C0A80001 C0A80002". The fixed two digits per byte keep leading
  // zeros, without which is_hex_address would refuse the field.
  const std::string line = text_printf("%d %d %02X%02X%02X%02X %02X%02X%02X%02X", pefOff, boot,
                                       a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
  if (!platform::files::write_file_atomically(path, line)) {
    put_log(fn, __LINE__, text_printf("Failed to open(%s)", path.c_str()));
    return -1;
  }
  return 0;
}

extern "C" int execute_other_bmc_restore(const char* folder) {
  const char* fn = "execute_other_bmc_restore";
  // Resets the failed module number, so that one from an earlier run is not taken for this one's.
  setErrorBmcMod(-1);
  const std::string path = platform::files::join(folder ? folder : "", settings::kOtherBmcFile);
  // Zeroed, so if nothing is read the line is empty and parse_line refuses it with "No PEF
  // setting".
  char line[128] = {};
  {
    platform::files::UniqueFile file = platform::files::open_regular_file(path);
    if (!file) {
      put_log(fn, __LINE__, text_printf("Failed to open(%s)", path.c_str()));
      return -1;
    }
    platform::files::read_line(file.get(), line, sizeof line);
  }
  settings::OtherBmcValues values;
  if (settings::parse_line(line, values) != 0) return -1;

  bool reached = false;
  int result = 0;
  for (int module = 0; module < 2; ++module) {
    // An inactive module is skipped without counting as an error, as long as the other one is
    // reached.
    if (isBmcActive(module) == -1) continue;
    reached = true;
    const int rc = settings::restore_module(module, values);
    if (rc != 0) {
      // A failure does not stop the loop, so module 1 is still tried after module 0 fails. A later
      // success does not reset the result, and if both fail, the number and code of module 1 are
      // reported.
      setErrorBmcMod(module);
      result = rc;
    }
  }
  // Runs after success and failure alike, so later commands do not keep going to the last module
  // selected.
  clearBmcModule();
  if (!reached) {
    // Nothing was restored: reporting success would hide it.
    put_log(fn, __LINE__, "Both modules are NG");
    return -1;
  }
  return result;
}
