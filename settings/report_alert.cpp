// The Alert section of the configuration report: mail and SNMP alert settings and the
// per-sensor alert policies. The SMTP password is never written and the community name is
// masked.
#include <algorithm>
#include <cstring>
#include <string>

#include "settings/alert_exchange.h"
#include "settings/alert_policy_table.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"
#include "settings/sensor_lists.h"

namespace {

using report_sections::field;
using report_sections::numbered;
using report_sections::switch_word;
using report_sections::word;

// Indexed by the record's value, so the order of the words is fixed: 0 is one receiver, 1 is all.
constexpr const char* kAlertProcessWords[] = {"One Alert Receiver", "All Alert Receiver"};
constexpr const char* kDateFormatWords[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"};
constexpr const char* kSecretMask = "********";
// The policy tables lie one after another in a single array: 0 to 2 belong to the mail receivers,
// this one to SNMP.
constexpr int kSnmpTable = 3;
// Stands in a row's first flag when the row is not to be printed.
constexpr int32_t kNotListed = -2;

// The report's name of each sensor row, by the row's label in the string table. The report is
// English only and spells some names apart from the pages' texts.
struct SensorName {
  // Matched against the labelId of the sensor list's rows; the order of the entries below has no
  // effect on the report, since the lookup goes by id.
  int labelId;
  const char* name;
};

constexpr SensorName kSensorNames[] = {
    {707, "Temperature(Monitoring Threshold)"},
    {708, "Voltage(Monitoring Threshold)"},
    {709, "FAN(Speed)"},
    {710, "Cooling Device(Monitoring Threshold)"},
    {750, "Dust Filter"},
    {711, "Temperature(Monitoring Abnormal State)"},
    {712, "POST Memory Resize"},
    {713, "Module/Board(Missing)"},
    {714, "SMI Timeout"},
    {715, "Voltage(Monitoring Abnormal State)"},
    {751, "Mezzanine Card Voltage(Monitoring Abnormal State)"},
    {716, "Cooling Device(Monitoring Abnormal State)"},
    {717, "Transition to Power Save"},
    {718, "Microcontroller State"},
    {719, "Power Unit Redundancy"},
    {760, "Memory Redundancy"},
    {720, "Physical Security(Chassis Intrusion)"},
    {721, "Platform Security Violation Attempt"},
    {722, "Processor"},
    {723, "Power Supply"},
    {724, "Power Unit State"},
    {725, "Memory"},
    {726, "Drive Slot(Bay)"},
    {727, "POST"},
    {728, "Event Logging"},
    {729, "System Event"},
    {730, "Critical Interrupt"},
    {731, "Button/Switch"},
    {732, "Chip Set"},
    {733, "Cable/Interconnect"},
    {734, "System Boot/Restart Initiated"},
    {735, "Boot Error"},
    {736, "OS Boot"},
    {737, "OS Stop/Shutdown"},
    {738, "Slot/Connector"},
    {739, "System ACPI Power State"},
    {740, "Watchdog Timer"},
    {741, "Entity Presence Information"},
    {749, "Battery"},
    {742, "Version Change"},
    {776, "SSD Status"},
    {777, "Secure Boot"},
    {743, "FRU Hot Swap"},
    {744, "System Specific Power State"},
    {745, "Power Capping"},
    {746, "Sensor Failure"},
    {747, "Management Engine"},
    // Rows of the high-end list only.
    {780, "SMI Timeout(Missing)"},
    {752, "Module/Board(Monitoring Abnormal State)"},
    {753, "Processor(Monitoring Abnormal State)"},
    {781, "Power Supply(Monitoring Disabled State)"},
    {754, "Module/Board(Monitoring Disabled State)"},
    {756, "Processor(Monitoring Degraded State)"},
    {757, "Module/Board(Monitoring Degraded State)"},
    {779, "Microcontroller/Coprocessor(Monitoring Degraded State)"},
    {782, "FAN(Redundancy)"},
    {783, "Power Unit(Redundancy)"},
    {784, "Drive Slot"},
    {785, "POST Error"},
    {786, "Event Logging Disabled"},
    {778, "Platform-specific Event 1"},
    {787, "OEM Sensor Failure"},
};

// A label without an entry gives an empty string, not null, so callers can measure and print the
// result directly. Such a row would appear with blanks in place of its name.
const char* sensor_name(int labelId) {
  for (const SensorName& n : kSensorNames) {
    if (n.labelId == labelId) return n.name;
  }
  return "";
}

// The stored type names the lowest severity that still raises an alert, so the words add up from
// CRITICAL to INFO. Any other text, an empty one included, reads as separate settings per sensor.
const char* level_word(const std::string& type) {
  if (type == "CRITICAL") return "Error";
  if (type == "NONCRITICAL") return "Error/Warning";
  if (type == "INFO") return "Error/Warning/Information";
  return "Separate setting";
}

// One column of one receiver's entry. The mail form pads to the width of "Not-Support" so that
// the receivers' cells stand in columns.
const char* cell(const AlertPolicyEntry& entry, int column, bool mail) {
  // Tested before the flags, so an unsupported column never shows as enabled or disabled.
  if (entry.notSupported[column] == 1) return "Not-Support";
  // Flags are inverted: 0 is on. An entry without flags counts as off.
  const bool on = entry.flags != nullptr && entry.flags[column] == 0;
  if (mail) return on ? "Enable     " : "Disable    ";
  return on ? "Enable" : "Disable";
}

}  // namespace

// Prints the alert level and then three lines per listed sensor, one for each severity. The mail
// form puts three receivers side by side, the SNMP form has one cell. Rows of the tables and of
// the machine's sensor list correspond by index, so the tables must have been set up for that same
// list.
extern "C" void output_sensor_data(AlertPolicyEntry* tables, FILE* out, int mail) {
  if (tables == nullptr) return;
  const bool isMail = mail == 1;
  const settings::SensorList& list = settings::alert_sensor_list();
  // Limits the loop to what both the sensor list and one table hold; a longer list would otherwise
  // run into the next receiver's table.
  const int rows = std::min(list.count, kAlertPolicyRows);
  // The table that decides which rows appear: the first receiver's for mail, and for SNMP the one
  // that starts at 3 * kAlertPolicyRows.
  const AlertPolicyEntry* first = tables + (isMail ? 0 : kSnmpTable) * kAlertPolicyRows;
  auto listed = [&](int row) {
    return first[row].flags != nullptr && first[row].flags[0] != kNotListed;
  };

  // A first pass finds the longest name among the listed rows. The second pass skips by the same
  // test, so width - name.size() cannot fall below zero and wrap around.
  size_t width = 0;
  for (int row = 0; row < rows; ++row) {
    if (listed(row)) width = std::max(width, std::strlen(sensor_name(list.rows[row].labelId)));
  }

  const auto& alerts = settings::config_image().ALERTCONFIG;
  // The level comes from the image, not from the tables, so the image has to be loaded before this
  // function runs.
  const std::string type = isMail ? field(alerts.SMTP.POLICY.TYPE) : field(alerts.SNMP.POLICY.TYPE);
  put_Data(
      report_text::labelled_line(isMail ? "Mail Alert Level" : "SNMP Alert Level", level_word(type))
          .c_str(),
      out);
  if (isMail) {
    // The blanks cover what stands before the first cell: 13 characters of severity and 13 of
    // "(Mail Alert):" make 26. From To1 to To2 it is 13 again, an 11 character cell and the ", ".
    // A change to any of these texts has to be made here too.
    put_Data((std::string(width, ' ') + "                          To1          To2          To3\n")
                 .c_str(),
             out);
  }

  // Padded to the same 13 characters so that the cells line up below each other. The order is that
  // of the flag columns: 0 error, 1 warning, 2 information.
  static constexpr const char* kColumns[] = {" Error       ", " Warning     ", " Information "};
  const char* form = isMail ? "(Mail Alert):" : "(SNMP Alert):";
  for (int row = 0; row < rows; ++row) {
    if (!listed(row)) continue;
    const std::string name = sensor_name(list.rows[row].labelId);
    const std::string lead = name + std::string(width - name.size(), ' ');
    for (int column = 0; column < 3; ++column) {
      std::string text = lead + kColumns[column] + form;
      if (isMail) {
        for (int t = 0; t < 3; ++t) {
          if (t > 0) text += ", ";
          // The same sensor row in the table of receiver t: row 5 of the second receiver is at
          // kAlertPolicyRows + 5.
          text += cell(tables[t * kAlertPolicyRows + row], column, true);
        }
      } else {
        text += cell(first[row], column, false);
      }
      text += '\n';
      put_Data(text.c_str(), out);
    }
  }
}

// Collects all the mail, SMTP, SNMP and policy data before printing the first heading, then writes
// the mail part, where the machine has one, and the SNMP part. If the mail settings cannot be
// read, the section ends with the error line and nothing else is fetched.
extern "C" int get_bmcOutputDataAlert(FILE* out) {
  report_sections::SectionWriter section(out, "Alert");
  BmcAltMailRec mail{};
  if (get_bmcAltMail(&mail) != 0) return section.fail("get_bmcOutputDataAlert", "Alert error.");
  // The mail receivers that are on, in order, then -1.
  int receivers[4] = {-1, -1, -1, -1};
  for (int i = 0, n = 0; i < 3; ++i) {
    // A switch value of 0 means on. With To1 and To3 on the list becomes 0, 2, -1, -1; the fourth
    // place keeps the closing -1 when all three are on.
    if (mail.toValid[i] == 0) receivers[n++] = i;
  }
  BmcAltSmtpRec smtp{};
  get_bmcAltSmtp(&smtp, 0);
  // The policy tables of the machine's own sensor list.
  AlertPolicyEntry tables[kAlertPolicyTables * kAlertPolicyRows] = {};
  // The entries refer to their flags by pointer, so the flags need storage that lasts until the
  // last table is printed. Entries that get no flags keep the null from the zeroing above, and
  // output_sensor_data leaves their rows out.
  AlertPolicyFlags blocks[kAlertPolicyTables] = {};
  AlertPolicyFlagsHighend highendBlocks[kAlertPolicyTables] = {};
  // The high-end list uses another block type; one of the two arrays stays unused in each run.
  if (settings::engine().is_HighendServer() == 1) {
    init_compPolicyAlertHighend(tables, highendBlocks);
  } else {
    init_compPolicyAlert(tables, blocks);
  }
  uint32_t level = 0;
  // Called for mail with the receiver list and below for SNMP without one, both times on the same
  // tables. The level it returns is not printed: output_sensor_data takes the level from the
  // image.
  get_bmcAltSensor(tables, &level, receivers, 0, 1);
  BmcAltSnmpRec snmp{};
  get_bmcAltSnmp(&snmp, 0);
  get_bmcAltSensor(tables, &level, nullptr, 0, 0);

  // Decides about the printing alone; the mail data has been fetched by now in either case.
  if (settings::engine().is_MailAlert() == 1) {
    section.heading("Mail Alert");
    section.line("Mail Alert", switch_word(mail.valid));
    section.line("Response time of SMTP server (seconds)", field(mail.timeout));
    for (int i = 0; i < 3; ++i) {
      section.line(numbered("To%d", i + 1), switch_word(mail.toValid[i]));
      section.line(numbered("Mail Address%d", i + 1), field(mail.to[i]));
    }
    section.line("From", field(mail.from));
    section.line("Reply-To", field(mail.replyTo));
    section.line("Subject", field(mail.subject));
    section.line("Subject Option", switch_word(mail.severity));
    section.line("X-Priority", switch_word(mail.xPriority));
    section.line("Date Formats", word(kDateFormatWords, mail.dateFormat));
    section.line("SMTP Server", field(smtp.server));
    section.line("SMTP Port", field(smtp.port));
    section.line("SMTP Authentication", switch_word(smtp.auth));
    section.line("CRAM-MD5 (SMTP Authentication)", switch_word(smtp.authMd5));
    section.line("LOGIN (SMTP Authentication)", switch_word(smtp.authLogin));
    section.line("PLAIN (SMTP Authentication)", switch_word(smtp.authPlain));
    section.line("SMTP User Name", field(smtp.user));
    output_sensor_data(tables, out, 1);
  }
  // Stands outside the condition because the password was read even if the mail part is not
  // printed. A plain memset on a local that is not used again may be dropped by the compiler;
  // explicit_bzero is not.
  explicit_bzero(smtp.password, sizeof smtp.password);

  section.heading("SNMP Alert");
  section.line("SNMP Alert", switch_word(snmp.valid));
  section.line("Computer Name", field(snmp.name));
  // A fixed mask, so not even the length of the name shows in the report.
  section.line("Community Name", kSecretMask);
  section.line("Alert Process", word(kAlertProcessWords, snmp.process));
  section.line("Alert Acknowledge", switch_word(snmp.acknowledge));
  section.line("Alert Retry Count (times)", field(snmp.retry));
  section.line("Alert Timeout (seconds)", field(snmp.timeout));
  static constexpr const char* kReceivers[] = {"Primary", "Secondary", "Tertiary"};
  for (int i = 0; i < 3; ++i) {
    section.line(std::string(kReceivers[i]) + " Alert Receiver", switch_word(snmp.dstValid[i]));
    section.line(std::string(kReceivers[i]) + " IP Address", field(snmp.dst[i]));
  }
  // The name is not needed for the sensor table, so it is wiped before that is written.
  explicit_bzero(snmp.community, sizeof snmp.community);
  output_sensor_data(tables, out, 0);
  return section.finish();
}
