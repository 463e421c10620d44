/*
 * Translates between the alert document's policy entries, short texts of the form
 * sensor_event_digits, and a flat table of on/off flags per receiver, sensor row and column. One
 * of the init_compPolicyAlert functions must first tie the table to the caller's flag blocks;
 * get_bmcAltSensor then decodes the entries into the flags, and set_bmcAltSensor encodes the flags
 * back into the same entries. Both work on the shared configuration image, so the setter can only
 * rewrite entries that an earlier fetch put there. Entries are matched to rows by sensor and event
 * type, not by position.
 */
#include "settings/alert_policy_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/machine_info.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/record_values.h"
#include "settings/sensor_lists.h"

namespace settings {
namespace {

constexpr int kSnmpTable = 3;

const char* const kLevelWords[] = {"CRITICAL", "NONCRITICAL", "INFO", "INDIVIDUAL"};
const WordList kLevels{kLevelWords, 4, 3, 3};

// The tables lie one after another in a single array, and nothing here checks the row against
// kAlertPolicyRows.
AlertPolicyEntry& entry(AlertPolicyEntry* table, int receiver, int row) {
  return table[receiver * kAlertPolicyRows + row];
}

// Points the rows of every receiver table at their flags: block t follows block t-1, each a
// level and then three flags per row.
template <int N>
void build(AlertPolicyEntry* table, AlertPolicyFlagsOf<N>* blocks, const SensorList& list) {
  for (int t = 0; t < kAlertPolicyTables; ++t) {
    // The shorter of the list and the block sets the limit, so no row points past its block. Rows
    // beyond it are left as the caller had them.
    for (int i = 0; i < list.count && i < N; ++i) {
      AlertPolicyEntry& e = entry(table, t, i);
      e.eventType = list.rows[i].eventType;
      e.sensorType = list.rows[i].sensorType;
      // The table only borrows the flags: the blocks must outlive it.
      e.flags = blocks[t].flags[i];
    }
  }
}

// Where a mail or SNMP policy list lives in the image.
struct PolicyList {
  char* type;
  size_t typeWidth;
  char* cells;
  int count;
  size_t cellWidth;
  int digits;  // policy digits after the second "_"

  char* cell(int i) const { return cells + static_cast<size_t>(i) * cellWidth; }
};

// The pointers lead into the image itself, so writing through them edits the document. A missing
// entry array gives a count of 0, which keeps the loops from touching a null pointer.
PolicyList policy_list(const void* mail) {
  auto& a = config_image().ALERTCONFIG;
  if (mail != nullptr) {
    return {a.SMTP.POLICY.TYPE,
            sizeof a.SMTP.POLICY.TYPE,
            reinterpret_cast<char*>(a.SMTP.POLICY.INDIVIDUALENTRY),
            a.SMTP.POLICY.INDIVIDUALENTRY ? a.SmtpPolicyEntryCount : 0,
            sizeof *a.SMTP.POLICY.INDIVIDUALENTRY,
            3};
  }
  return {a.SNMP.POLICY.TYPE,
          sizeof a.SNMP.POLICY.TYPE,
          reinterpret_cast<char*>(a.SNMP.POLICY.INDIVIDUALENTRY),
          a.SNMP.POLICY.INDIVIDUALENTRY ? a.SnmpPolicyEntryCount : 0,
          sizeof *a.SNMP.POLICY.INDIVIDUALENTRY,
          1};
}

// The row of the entry's sensor in the receiver table, or -1; `digits` receives the offset of
// the first policy digit in the cell.
int match_row(AlertPolicyEntry* table, int receiver, int rows, const char* cell, size_t width,
              size_t* digits) {
  // At most 15 bytes are copied into the zeroed buffer, so the text is terminated even when the
  // entry fills its whole width.
  char text[16] = {};
  std::memcpy(text, cell, width < sizeof text ? width : sizeof text - 1);
  unsigned sensorType = 0;
  unsigned eventType = 0;
  char rest[16];
  // Both types are read as hexadecimal. "07_6F_421" gives sensor type 0x07, event type 0x6F and a
  // digit offset of 6; an entry with nothing after the second "_" does not match.
  if (std::sscanf(text, "%x_%x_%15s", &sensorType, &eventType, rest) != 3) return -1;
  // The offset comes from the underscores rather than a fixed column, so the hexadecimal fields
  // may vary in length.
  const char* first = std::strchr(text, '_');
  const char* second = first ? std::strchr(first + 1, '_') : nullptr;
  if (second == nullptr) return -1;
  *digits = static_cast<size_t>(second + 1 - text);
  for (int row = 0; row < rows; ++row) {
    const AlertPolicyEntry& e = entry(table, receiver, row);
    if (e.eventType == eventType && e.sensorType == sensorType) return row;
  }
  return -1;
}

// How many of the cell's policy digits ("0" to "7") are there from at: a shorter entry ends at
// its terminator, which is neither read as a digit nor overwritten by one.
int digits_present(const char* cell, size_t at, const PolicyList& list) {
  int n = 0;
  // The last byte of the entry is kept out of reach, so it is not rewritten even if it holds a
  // digit.
  while (n < list.digits && at + n < list.cellWidth - 1 && cell[at + n] >= '0' &&
         cell[at + n] <= '7') {
    ++n;
  }
  return n;
}

// Column c's flag in receiver table t, or nullptr when the row has no flags yet.
int32_t* flag(AlertPolicyEntry* table, int t, int row, int c) {
  int32_t* flags = entry(table, t, row).flags;
  return flags ? &flags[c] : nullptr;
}

// The sense is inverted: a set bit in the document becomes flag 0, a clear bit becomes 1.
void set_flag(AlertPolicyEntry* table, int t, int row, int c, bool on) {
  if (int32_t* f = flag(table, t, row, c)) *f = on ? 0 : 1;
}

// An alert is sent for a flag that is even: 0 (on), also -2 (not listed).
int on_bit(AlertPolicyEntry* table, int t, int row, int c, int bit) {
  const int32_t* f = flag(table, t, row, c);
  return f && *f % 2 == 0 ? bit : 0;
}

}  // namespace

const SensorList& alert_sensor_list() {
  // The fault-tolerant test comes first, so it wins if the high-end test would hold as well.
  if (is_FT() == 1) return kFaultTolerantSensorList;
  if (engine().is_HighendServer() == 1) return kHighendSensorList;
  return kNormalSensorList;
}

int alert_sensor_rows() { return alert_sensor_list().count; }

}  // namespace settings

using settings::entry;

// The caller must pick the variant that fits the machine: the getter and setter take their row
// count from alert_sensor_list(), not from the table.
int init_compPolicyAlert(AlertPolicyEntry* table, AlertPolicyFlags* blocks) {
  settings::build(table, blocks, settings::kNormalSensorList);
  return 0;
}

int init_compPolicyAlertHighend(AlertPolicyEntry* table, AlertPolicyFlagsHighend* blocks) {
  settings::build(table, blocks, settings::kHighendSensorList);
  return 0;
}

int init_compPolicyAlert_ft(AlertPolicyEntry* table, AlertPolicyFlagsFt* blocks) {
  settings::build(table, blocks, settings::kFaultTolerantSensorList);
  return 0;
}

int init_compAlertSensorItem(AlertPolicyEntry* table, int rows) {
  const settings::SensorList& defaults = settings::engine().is_HighendServer() == 1
                                             ? settings::kHighendSensorList
                                             : settings::kNormalSensorList;
  for (int t = 0; t < kAlertPolicyTables; ++t) {
    for (int i = 0; i < rows && i < defaults.count; ++i) {
      AlertPolicyEntry& e = entry(table, t, i);
      const settings::SensorRow& d = defaults.rows[i];
      // Compared row against row: a sensor that sits at another row than in the default list keeps
      // its present marks.
      if (e.eventType != d.eventType || e.sensorType != d.sensorType) continue;
      e.notSupported[0] = (d.notSupported & settings::kNoError) ? 1 : 0;
      e.notSupported[1] = (d.notSupported & settings::kNoWarning) ? 1 : 0;
      e.notSupported[2] = (d.notSupported & settings::kNoInformation) ? 1 : 0;
    }
  }
  return 0;
}

// A failed fetch returns before the table or the level is changed.
int get_bmcAltSensor(AlertPolicyEntry* table, uint32_t* level, const void* mail, int reload,
                     int init) {
  const int rows = settings::alert_sensor_rows();
  if (reload == 1) {
    const int result = get_bmcAlert();
    if (result != 0) {
      settings::put_log("get_bmcAltSensor", __LINE__, "get_bmcAlert(Sensor) error");
      return result;
    }
  }
  // The reset must precede the decoding, so that rows without an entry keep -2. It covers all four
  // tables whichever kind is read, so a second read for the other kind into the same table must
  // not pass `init` 1.
  if (init == 1) {
    init_compAlertSensorItem(table, rows);
    for (int t = 0; t < kAlertPolicyTables; ++t) {
      for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < 3; ++c) {
          if (int32_t* f = settings::flag(table, t, row, c)) *f = -2;
        }
      }
    }
  }
  const settings::PolicyList list = settings::policy_list(mail);
  char type[16] = {};
  settings::copy_text(type, sizeof type, list.type, list.typeWidth);
  *level = settings::kLevels.index_of(type);

  // The mail tables share the same sensor rows, so matching against table 0 is enough for all
  // three.
  const int receiver = mail ? 0 : settings::kSnmpTable;
  for (int i = 0; i < list.count; ++i) {
    const char* cell = list.cell(i);
    size_t at = 0;
    const int row = settings::match_row(table, receiver, rows, cell, list.cellWidth, &at);
    if (row < 0) {
      char text[16] = {};
      settings::copy_text(text, sizeof text, cell, list.cellWidth);
      settings::put_log("get_bmcAltSensor", __LINE__, std::string("Unmatch sensor : ") + text);
      continue;
    }
    const int present = settings::digits_present(cell, at, list);
    for (int j = 0; j < present; ++j) {
      const int d = cell[at + j] - '0';
      // A mail digit belongs to one column, the last column first, and its bits are the receivers.
      // In "510" the 5 turns column 2 on for tables 0 and 2 and off for table 1, and the 1 turns
      // column 1 on for table 0 alone.
      if (mail) {
        const int c = 2 - j;
        for (int t = 0; t < 3; ++t) settings::set_flag(table, t, row, c, (d >> t) & 1);
      } else {
        // The single SNMP digit holds all three columns, column 0 in the highest bit: 6 turns
        // columns 0 and 1 on and column 2 off.
        for (int c = 0; c < 3; ++c) settings::set_flag(table, receiver, row, c, (d >> (2 - c)) & 1);
      }
    }
  }
  return 0;
}

// Without `commit` 1 the changes stay in the image in memory, where a later store of the alert
// group picks them up.
int set_bmcAltSensor(AlertPolicyEntry* table, uint32_t level, const void* mail, int commit) {
  const int rows = settings::alert_sensor_rows();
  const settings::PolicyList list = settings::policy_list(mail);
  const char* word = settings::kLevels.word_at(level);
  settings::copy_text(list.type, list.typeWidth, word, std::strlen(word) + 1);

  const int receiver = mail ? 0 : settings::kSnmpTable;
  for (int i = 0; i < list.count; ++i) {
    char* cell = list.cell(i);
    size_t at = 0;
    const int row = settings::match_row(table, receiver, rows, cell, list.cellWidth, &at);
    // An entry of an unknown sensor keeps its text.
    if (row < 0) continue;
    // Only the digits the entry holds are replaced; the rest of the entry stays as sent.
    const int present = settings::digits_present(cell, at, list);
    for (int j = 0; j < present; ++j) {
      int d = 0;
      // The reverse of the getter's decoding: column 2 on for tables 0 and 2 gives 1 + 4, the
      // digit 5.
      if (mail) {
        const int c = 2 - j;
        for (int t = 0; t < 3; ++t) d |= settings::on_bit(table, t, row, c, 1 << t);
      } else {
        for (int c = 0; c < 3; ++c) d |= settings::on_bit(table, receiver, row, c, 1 << (2 - c));
      }
      // Three bits make at most 7, so the result is a digit that digits_present accepts on the
      // next read.
      cell[at + j] = static_cast<char>('0' + d);
    }
  }
  if (commit != 1) return 0;
  const int result = set_bmcAlert();
  if (result != 0) settings::put_log("set_bmcAltSensor", __LINE__, "set_bmcAlert(Sensor) error");
  return result;
}
