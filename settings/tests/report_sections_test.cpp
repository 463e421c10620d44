/*
 * Checks the text that each report section writer puts on a stream, byte by byte in most tests.
 * Section tests select a simulated machine, run one writer into a captured stream and compare
 * banner, headings, labels and values. Policy line tests skip the section writer and call the line
 * output over hand-filled tables, while the secrets and failure tests put a fake engine in place
 * of the simulator. Labels, padding and blank lines are all part of the expectation, so a change
 * of layout in a writer has to be made here as well.
 */
#include "settings/report_sections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "engine/initialize.h"
#include "settings/alert_exchange.h"
#include "settings/alert_policy_table.h"
#include "settings/config_image.h"
#include "settings/settings_exchange.h"
#include "settings/tests/capture_stream.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/sim_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::capture;
using settings_test::put_text;

// The return value is checked inside the capture, with a check that does not stop the test, so the
// text written so far still comes back for comparison. Successful writers return 0; the failure
// test passes 10.
std::string section_text(int (*writer)(FILE*), int expected = 0) {
  return capture([&](FILE* out) { EXPECT_EQ(writer(out), expected); });
}

// The leading line break ties the label to the start of a line, so "Delay Time (seconds)" is not
// found inside another label. A blank or a colon must follow, because a label that fills the whole
// 45-character column has no padding before its colon. A label on the very first line would be
// missed, but that line is the banner. A short label also matches longer ones that go on after a
// blank: "IPv6" is found in "IPv6 Prefix Length".
bool has_label(const std::string& text, const std::string& label) {
  return text.find("\n" + label + " ") != std::string::npos ||
         text.find("\n" + label + ":") != std::string::npos;
}

class ReportSectionTest : public settings_test::SimEngineTest {};

// Labels are padded to 45 characters before the colon: "Behavior when SEL repository is full" has
// 36 and gets nine blanks. The delay of 45 seconds is printed even though the random delay is
// disabled, so a switched-off setting does not blank the value that belongs to it.
TEST_F(ReportSectionTest, MiscellaneousOnTheStandardMachine) {
  become("standard");
  EXPECT_EQ(section_text(get_bmcOutputDataMisc),
            "*************************** Miscellaneous ***************************\n"
            "[Miscellaneous]\n"
            "Behavior when SEL repository is full         :Overwrite oldest SEL\n"
            "AC-Link                                      :Power On\n"
            "Random Delay Time                            :Disable\n"
            "Delay Time (seconds)                         :45\n"
            "Platfrom Event Filter                        :Enable\n"
            "CORVANE Management                           :Disable\n"
            "Redirection                                  :Disable\n"
            "\n")
      << log_text();
}

// Two headed blocks share one banner, and each block closes with its own empty line. The static
// address is printed although the assignment mode is Dynamic. The link local address agrees with
// the MAC address by the usual EUI-64 rule: 00:00:5E:00:53:01 gets FF:FE in the middle and its 02
// bit flipped, which gives 200:5eff:fe00:5301, so a change to one in the machine's data calls for
// a change to the other.
TEST_F(ReportSectionTest, NetworkOnTheStandardMachine) {
  become("standard");
  EXPECT_EQ(section_text(get_bmcOutputDataNetwork),
            "****************************** Network ******************************\n"
            "[Network]\n"
            "Management LAN                               :Management LAN\n"
            "Connection Type                              :Auto Negotiation\n"
            "BMC MAC Address                              :00:00:5E:00:53:01\n"
            "DHCP                                         :Enable\n"
            "BMC IP Address                               :192.0.2.10\n"
            "Subnet Mask                                  :255.255.255.0\n"
            "Default Gateway                              :192.0.2.1\n"
            "Dynamic DNS                                  :Disable\n"
            "DNS Server                                   :192.0.2.53\n"
            "Host Name                                    :bmc-standard\n"
            "Domain Name                                  :example.com\n"
            "IPv6                                         :Enable\n"
            "IPv6 Address Assignment Mode                 :Dynamic\n"
            "IPv6 Link Local Address                      :fe80::200:5eff:fe00:5301\n"
            "IPv6 Global Address                          :2001:db8::10\n"
            "IPv6 Static Address                          :2001:db8::10\n"
            "IPv6 Prefix Length                           :64\n"
            "IPv6 Gateway Address                         :2001:db8::1\n"
            "IPv6 DNS Server Address                      :2001:db8::53\n"
            "Access Limitation Type                       :Allow All\n"
            "Access Limitation IP Address                 :\n"
            "\n"
            "[Service]\n"
            "HTTP                                         :Enable\n"
            "HTTP Port                                    :80\n"
            "HTTPS                                        :Enable\n"
            "HTTPS Port                                   :443\n"
            "SSH                                          :Enable\n"
            "SSH Port                                     :22\n"
            "\n")
      << log_text();
}

// All twelve accounts are listed, used or not, with the number right-aligned to two places: "User
// ID 1" but "User ID10". Account 3 is disabled and still shows its name and privilege, whereas an
// unused one keeps its lines with nothing after the colon. The same holds for the directory
// blocks: LDAP is disabled, yet its address, port and first group are printed. No block has a
// password line. In the banner the odd star goes to the right of the title.
TEST_F(ReportSectionTest, UserOnTheStandardMachine) {
  become("standard");
  EXPECT_EQ(section_text(get_bmcOutputDataUser),
            "******************************* User ********************************\n"
            "[User Account]\n"
            "User ID 1                                    :Enable\n"
            " User Name (User ID 1)                       :Administrator\n"
            " Privilege (User ID 1)                       :Administrator\n"
            "User ID 2                                    :Enable\n"
            " User Name (User ID 2)                       :operator1\n"
            " Privilege (User ID 2)                       :Operator\n"
            "User ID 3                                    :Disable\n"
            " User Name (User ID 3)                       :guest\n"
            " Privilege (User ID 3)                       :User\n"
            "User ID 4                                    :Disable\n"
            " User Name (User ID 4)                       :\n"
            " Privilege (User ID 4)                       :\n"
            "User ID 5                                    :Disable\n"
            " User Name (User ID 5)                       :\n"
            " Privilege (User ID 5)                       :\n"
            "User ID 6                                    :Disable\n"
            " User Name (User ID 6)                       :\n"
            " Privilege (User ID 6)                       :\n"
            "User ID 7                                    :Disable\n"
            " User Name (User ID 7)                       :\n"
            " Privilege (User ID 7)                       :\n"
            "User ID 8                                    :Disable\n"
            " User Name (User ID 8)                       :\n"
            " Privilege (User ID 8)                       :\n"
            "User ID 9                                    :Disable\n"
            " User Name (User ID 9)                       :\n"
            " Privilege (User ID 9)                       :\n"
            "User ID10                                    :Disable\n"
            " User Name (User ID10)                       :\n"
            " Privilege (User ID10)                       :\n"
            "User ID11                                    :Disable\n"
            " User Name (User ID11)                       :\n"
            " Privilege (User ID11)                       :\n"
            "User ID12                                    :Disable\n"
            " User Name (User ID12)                       :\n"
            " Privilege (User ID12)                       :\n"
            "\n"
            "[Active Directory]\n"
            "Active Directory Authentication              :Disable\n"
            "Authentication User                          :\n"
            "User Domain Name                             :corp.example.com\n"
            "Timeout of Domain Controller Server (seconds):120\n"
            "Domain Controller Server1                    :Enable\n"
            "Domain Controller Server1 IP Address         :192.0.2.41\n"
            "Domain Controller Server2                    :Disable\n"
            "Domain Controller Server2 IP Address         :\n"
            "Domain Controller Server3                    :Disable\n"
            "Domain Controller Server3 IP Address         :\n"
            "Group Name   (Group1)                        :\n"
            "Group Domain (Group1)                        :\n"
            "Privilege    (Group1)                        :\n"
            "Group Name   (Group2)                        :BMC-Operators\n"
            "Group Domain (Group2)                        :corp.example.com\n"
            "Privilege    (Group2)                        :Operator\n"
            "Group Name   (Group3)                        :\n"
            "Group Domain (Group3)                        :\n"
            "Privilege    (Group3)                        :\n"
            "Group Name   (Group4)                        :\n"
            "Group Domain (Group4)                        :\n"
            "Privilege    (Group4)                        :\n"
            "Group Name   (Group5)                        :\n"
            "Group Domain (Group5)                        :\n"
            "Privilege    (Group5)                        :\n"
            "\n"
            "[LDAP]\n"
            "LDAP Authentication                          :Disable\n"
            "LDAP IP Address                              :192.0.2.40\n"
            "LDAP Port                                    :389\n"
            "Search Base                                  :dc=example,dc=com\n"
            "Bind Domain Name                             :cn=bmc,dc=example,dc=com\n"
            "LDAP Group Name        (Group1)              :bmc-admins\n"
            "LDAP Group Search Base (Group1)              :ou=groups,dc=example,dc=com\n"
            "LDAP Privilege         (Group1)              :Administrator\n"
            "LDAP Group Name        (Group2)              :\n"
            "LDAP Group Search Base (Group2)              :\n"
            "LDAP Privilege         (Group2)              :\n"
            "LDAP Group Name        (Group3)              :\n"
            "LDAP Group Search Base (Group3)              :\n"
            "LDAP Privilege         (Group3)              :\n"
            "LDAP Group Name        (Group4)              :\n"
            "LDAP Group Search Base (Group4)              :\n"
            "LDAP Privilege         (Group4)              :\n"
            "LDAP Group Name        (Group5)              :\n"
            "LDAP Group Search Base (Group5)              :\n"
            "LDAP Privilege         (Group5)              :\n"
            "\n")
      << log_text();
}

// The USB memory and FD ports follow the CD/DVD port of their encryption.
TEST_F(ReportSectionTest, SystemOperationAndControlOnTheStandardMachine) {
  become("standard");
  // With the CD/DVD port at 5120, USB memory shows 5122 and FD 5123, which are steps of 2 and 3.
  // The encrypted set does the same from 5124, giving 5126 and 5127. Both sets are printed
  // whichever way the encryption switch stands.
  EXPECT_EQ(section_text(get_bmcOutputDataSystemOperate),
            "************************* System Operation **************************\n"
            "[System Operation]\n"
            "Remote KVM Console Encryption                :Disable\n"
            "Remote KVM Port (No Encryption)              :5900\n"
            "Remote KVM Port (Encryption)                 :5901\n"
            "Mouse Cursor Mode                            :Single\n"
            "Mouse Coordinate Mode                        :Absolute\n"
            "Keyboard Language                            :English(US)\n"
            "Remote Media Encryption                      :Disable\n"
            "Remote CD/DVD Port(No Encryption)            :5120\n"
            "Remote USB Memory Port(No Encryption)        :5122\n"
            "Remote FD Port(No Encryption)                :5123\n"
            "Remote CD/DVD Port(Encryption)               :5124\n"
            "Remote USB Memory Port(Encryption)           :5126\n"
            "Remote FD Port(Encryption)                   :5127\n"
            "\n")
      << log_text();
  EXPECT_EQ(section_text(get_bmcOutputDataControl),
            "****************************** Control ******************************\n"
            "[Control]\n"
            "One Time Boot Device                         :No Change\n"
            "\n");
}

// The standard machine's node manager holds the aggressive policy only: the others show as
// disabled without values.
TEST_F(ReportSectionTest, EcoOnTheStandardMachineAndTheBatteryController) {
  become("standard");
  // This is the only section test that runs the configuration's initialization itself before
  // writing. It is asserted, so a failure there ends the test at once and does not show up as a
  // confusing difference in the ECO text.
  ASSERT_EQ(initializeBmcConfig(), 0);
  EXPECT_EQ(section_text(get_bmcOutputDataEco),
            "******************************** ECO ********************************\n"
            "[ECO]\n"
            "Aggressive Mode                              :Enable\n"
            "Power Threshold(Pa) (watts)                  :400\n"
            "Correction time limit(Pa) (seconds)          :6\n"
            "Shutdown System                              :Enable\n"
            "Non-Aggressive Mode                          :Disable\n"
            "Power Threshold(Pn) (watts)                  :\n"
            "Correction time limit(Pn) (seconds)          :\n"
            "Safe Power Capping                           :Disable\n"
            "Boot Time Configuration                      :Disable\n"
            "Performance Mode                             :\n"
            "Disable CPU Cores                            :\n"
            "\n")
      << log_text();
  // Switches to a second machine within the same test, so everything checked from here on belongs
  // to the battery section of that machine and nothing carries on from the ECO comparison.
  become("nopilot3");
  EXPECT_EQ(section_text(get_bmcOutputDataBattery),
            "***************** Battery Controller Configuration ******************\n"
            "[Battery Controller Configuration]\n"
            "Shutdown at power lost                       :Enable\n"
            "Shutdown delay time (seconds)                :30\n"
            "Battery turn off delay time (seconds)        :300\n"
            "Boot after power recovery                    :Enable\n"
            "Boot timeout after DC-ON (seconds)           :600\n"
            "\n")
      << log_text();
}

// The alert settings of the factory documents, in two parts: a machine without mail alerts has
// the SNMP part only.
const std::string kAlertBanner =
    "******************************* Alert *******************************\n";
// Each cell of the level table is padded to 11 characters, the length of "Not-Support", and the
// last cell is no exception: "Disable" is followed by four blanks before the line break. With the
// ", " between cells a column takes 13 characters, which is why To1, To2 and To3 stand 13 apart.
// The heading line starts with 59 blanks, 33 for the longest sensor name and 26 for the severity
// and "(Mail Alert):". Memory has no lines here, though the SNMP list does show it.
const std::string kFactoryMailPart =
    "[Mail Alert]\n"
    "Mail Alert                                   :Disable\n"
    "Response time of SMTP server (seconds)       :30\n"
    "To1                                          :Enable\n"
    "Mail Address1                                :admin@example.com\n"
    "To2                                          :Disable\n"
    "Mail Address2                                :\n"
    "To3                                          :Disable\n"
    "Mail Address3                                :\n"
    "From                                         :bmc@example.com\n"
    "Reply-To                                     :\n"
    "Subject                                      :BMC alert\n"
    "Subject Option                               :Enable\n"
    "X-Priority                                   :Disable\n"
    "Date Formats                                 :MM/DD/YYYY\n"
    "SMTP Server                                  :mail.example.com\n"
    "SMTP Port                                    :25\n"
    "SMTP Authentication                          :Disable\n"
    "CRAM-MD5 (SMTP Authentication)               :Enable\n"
    "LOGIN (SMTP Authentication)                  :Enable\n"
    "PLAIN (SMTP Authentication)                  :Disable\n"
    "SMTP User Name                               :\n"
    "Mail Alert Level                             :Separate setting\n"
    "                                                           To1          To2          To3\n"
    "Temperature(Monitoring Threshold) Error       (Mail Alert):Disable    , Disable    , Disable  "
    "  \n"
    "Temperature(Monitoring Threshold) Warning     (Mail Alert):Enable     , Disable    , Disable  "
    "  \n"
    "Temperature(Monitoring Threshold) Information (Mail Alert):Enable     , Disable    , Disable  "
    "  \n"
    "Processor                         Error       (Mail Alert):Enable     , Disable    , Disable  "
    "  \n"
    "Processor                         Warning     (Mail Alert):Not-Support, Not-Support, "
    "Not-Support\n"
    "Processor                         Information (Mail Alert):Enable     , Disable    , Disable  "
    "  \n"
    "\n";
// Kept apart from the policy lines because the high-end machine prints the same settings but a
// sensor list of its own. The community name is shown as a fixed row of eight stars.
const std::string kFactorySnmpSettings =
    "[SNMP Alert]\n"
    "SNMP Alert                                   :Disable\n"
    "Computer Name                                :server01\n"
    "Community Name                               :********\n"
    "Alert Process                                :One Alert Receiver\n"
    "Alert Acknowledge                            :Disable\n"
    "Alert Retry Count (times)                    :3\n"
    "Alert Timeout (seconds)                      :6\n"
    "Primary Alert Receiver                       :Disable\n"
    "Primary IP Address                           :192.0.2.162\n"
    "Secondary Alert Receiver                     :Disable\n"
    "Secondary IP Address                         :\n"
    "Tertiary Alert Receiver                      :Disable\n"
    "Tertiary IP Address                          :\n";
// There is a single receiver column here, so the lines have no To heading and the value ends
// without padding. Names are padded to 33 characters, the length of "Temperature(Monitoring
// Threshold)". The empty line at the end closes the whole alert section, not just this part.
const std::string kFactorySnmpPolicies =
    "SNMP Alert Level                             :Error\n"
    "Temperature(Monitoring Threshold) Error       (SNMP Alert):Enable\n"
    "Temperature(Monitoring Threshold) Warning     (SNMP Alert):Disable\n"
    "Temperature(Monitoring Threshold) Information (SNMP Alert):Disable\n"
    "Processor                         Error       (SNMP Alert):Enable\n"
    "Processor                         Warning     (SNMP Alert):Not-Support\n"
    "Processor                         Information (SNMP Alert):Enable\n"
    "Memory                            Error       (SNMP Alert):Enable\n"
    "Memory                            Warning     (SNMP Alert):Not-Support\n"
    "Memory                            Information (SNMP Alert):Disable\n"
    "\n";

// Both machines share the SNMP texts, so the second comparison shows that leaving out the mail
// part changes nothing else: the SNMP heading follows straight after the banner, with no empty
// line or mail heading left behind.
TEST_F(ReportSectionTest, AlertOnTheStandardMachineAndWithoutMailAlerts) {
  become("standard");
  EXPECT_EQ(section_text(get_bmcOutputDataAlert),
            kAlertBanner + kFactoryMailPart + kFactorySnmpSettings + kFactorySnmpPolicies)
      << log_text();
  become("manycore");
  EXPECT_EQ(section_text(get_bmcOutputDataAlert),
            kAlertBanner + kFactorySnmpSettings + kFactorySnmpPolicies)
      << log_text();
}

// A high-end machine lists the sensors of its own list, by its own names and unsupported
// columns; a sensor of the normal list only is not its own and is left out.
TEST_F(ReportSectionTest, AlertOnAHighendMachineUsesItsSensorList) {
  become("highend");
  // Puts an individual policy list of four entries into the alert settings. Three of them belong
  // to sensors that this machine lists and appear below; F8_01_7 is the one that does not match.
  // The call is asserted because without these entries the expected lines would have no basis.
  ASSERT_EQ(settings::engine().setBmcBackupData(3, R"({"ALERTCONFIG": {"SNMP": {"POLICY": {
      "TYPE": "NONCRITICAL", "INDIVIDUALENTRY": [{"POLICY": "0C_6F_6"}, {"POLICY": "F8_01_7"},
      {"POLICY": "16_0A_1"}, {"POLICY": "01_01_7"}]}}}})"),
            0);
  // The name column widens to 54 characters for "Microcontroller/Coprocessor(Monitoring Degraded
  // State)", so "Memory" with its six letters gets 48 blanks before the separator. The type
  // NONCRITICAL only sets the level word; the values in the lines come from the individual entries
  // and the machine's unsupported columns. This machine has no mail part either.
  EXPECT_EQ(
      section_text(get_bmcOutputDataAlert),
      kAlertBanner + kFactorySnmpSettings +
          "SNMP Alert Level                             :Error/Warning\n"
          "Temperature(Monitoring Threshold)                      Error       (SNMP Alert):Enable\n"
          "Temperature(Monitoring Threshold)                      Warning     (SNMP Alert):Enable\n"
          "Temperature(Monitoring Threshold)                      Information (SNMP Alert):Enable\n"
          "Microcontroller/Coprocessor(Monitoring Degraded State) Error       (SNMP "
          "Alert):Not-Support\n"
          "Microcontroller/Coprocessor(Monitoring Degraded State) Warning     (SNMP "
          "Alert):Not-Support\n"
          "Microcontroller/Coprocessor(Monitoring Degraded State) Information (SNMP Alert):Enable\n"
          "Memory                                                 Error       (SNMP Alert):Enable\n"
          "Memory                                                 Warning     (SNMP Alert):Enable\n"
          "Memory                                                 Information (SNMP "
          "Alert):Not-Support\n"
          "\n")
      << log_text();
  // A sensor that is left out leaves no trace in the report itself, so the log is the only place
  // where the dropped entry can be seen.
  EXPECT_NE(log_text().find("Unmatch sensor : F8_01_7"), std::string::npos) << log_text();
}

// The policy lines over tables filled by hand on a normal machine.
class PolicyLinesTest : public ::testing::Test {
 protected:
  // The order matters: the two init calls prepare the tables and their flag blocks first, then
  // every flag is set to -2, which means not listed. A test therefore starts with no rows at all
  // and adds just those it needs through list_row.
  PolicyLinesTest() {
    init_compPolicyAlert(tables, blocks);
    init_compAlertSensorItem(tables, kAlertPolicyRows);
    for (AlertPolicyFlags& block : blocks) {
      for (auto& row : block.flags) row[0] = row[1] = row[2] = -2;
    }
  }

  // Row `row` of every receiver table listed, with its flags set to `flag`.
  void list_row(int row, int32_t flag) {
    // A flag of 0 prints as Enable and 1 as Disable, the reverse of what one might expect, and -2
    // hides the row. All three severities get the same value; a severity that the sensor does not
    // support still prints as Not-Support.
    for (AlertPolicyFlags& block : blocks) {
      for (int32_t& f : block.flags[row]) f = flag;
    }
  }

  // A nonzero `mail` asks for the mail lines with their three receiver columns, and 0 for the SNMP
  // lines with one.
  std::string lines(int mail) {
    return capture([&](FILE* out) { output_sensor_data(tables, out, mail); });
  }

  // Members are constructed in this order and destroyed in reverse, so the temporary root and the
  // clock exist before the engine and outlive it. Keep them above it.
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  settings_test::FakeEngine engine;
  // One flat array holds the rows of all receiver tables, while the flags are kept apart in one
  // block per table. Both start zeroed, and a zero flag would read as Enable, so the constructor
  // has to overwrite the flags.
  AlertPolicyEntry tables[kAlertPolicyTables * kAlertPolicyRows] = {};
  AlertPolicyFlags blocks[kAlertPolicyTables] = {};
};

// Positions in the sensor list of a normal machine. The expected names in the tests below depend
// on them, so a sensor inserted earlier in that list shifts these numbers.
constexpr int kTemperatureRow = 0;
constexpr int kMezzanineRow = 10;

// The longest listed name sets the width; a row that To 1 does not list has no mail lines even
// when the other receivers list it.
TEST_F(PolicyLinesTest, TheLongestListedNameSetsTheWidth) {
  put_text(settings::config_image().ALERTCONFIG.SMTP.POLICY.TYPE, "INFO");
  list_row(kTemperatureRow, 0);
  list_row(kMezzanineRow, 1);
  // The heading is indented by the name column plus 26 characters for the severity and "(Mail
  // Alert):". "Mezzanine Card Voltage(Monitoring Abnormal State)" has 49 characters, and 49 + 26
  // gives 75.
  const std::string header = std::string(75, ' ').append("To1          To2          To3\n");
  EXPECT_EQ(lines(1), "Mail Alert Level                             :Error/Warning/Information\n" +
                          header +
                          "Temperature(Monitoring Threshold)                 Error       (Mail "
                          "Alert):Enable     , Enable     , Enable     \n"
                          "Temperature(Monitoring Threshold)                 Warning     (Mail "
                          "Alert):Enable     , Enable     , Enable     \n"
                          "Temperature(Monitoring Threshold)                 Information (Mail "
                          "Alert):Enable     , Enable     , Enable     \n"
                          "Mezzanine Card Voltage(Monitoring Abnormal State) Error       (Mail "
                          "Alert):Disable    , Disable    , Disable    \n"
                          "Mezzanine Card Voltage(Monitoring Abnormal State) Warning     (Mail "
                          "Alert):Not-Support, Not-Support, Not-Support\n"
                          "Mezzanine Card Voltage(Monitoring Abnormal State) Information (Mail "
                          "Alert):Disable    , Disable    , Disable    \n");

  // Only the first flag of the first receiver table is cleared; its other two flags and the
  // remaining tables still hold 1. That is enough to drop all three lines of the row, and the
  // dropped name no longer counts for the width: the column falls back to the 33 characters of the
  // temperature name, so the heading moves from 75 blanks to 59. The line break in front of the
  // searched text makes that count exact.
  blocks[0].flags[kMezzanineRow][0] = -2;
  const std::string without = lines(1);
  EXPECT_EQ(without.find("Mezzanine"), std::string::npos) << without;
  EXPECT_NE(without.find("\n" + std::string(33 + 26, ' ') + "To1 "), std::string::npos) << without;
}

TEST_F(PolicyLinesTest, TheLevelWordFollowsThePolicyType) {
  // The row is listed once and its flags stay at 1 through all the cases, so the three lines must
  // read Disable each time. Only the level word may change, which shows that the policy type does
  // not alter the flags: even CRITICAL leaves the Error line disabled.
  list_row(kTemperatureRow, 1);
  const struct {
    const char* type;
    const char* word;
  } cases[] = {{"CRITICAL", "Error"},
               {"NONCRITICAL", "Error/Warning"},
               {"INFO", "Error/Warning/Information"},
               {"INDIVIDUAL", "Separate setting"},
               {"", "Separate setting"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    put_text(settings::config_image().ALERTCONFIG.SNMP.POLICY.TYPE, c.type);
    // The expected text stops after the last severity, without an empty line. The policy output
    // does not close the section, so the section writer has to add that line itself.
    EXPECT_EQ(lines(0), std::string("SNMP Alert Level                             :") + c.word +
                            "\n" +
                            "Temperature(Monitoring Threshold) Error       (SNMP Alert):Disable\n"
                            "Temperature(Monitoring Threshold) Warning     (SNMP Alert):Disable\n"
                            "Temperature(Monitoring Threshold) Information (SNMP Alert):Disable\n");
  }
}

TEST_F(ReportSectionTest, ABladeHasNoIpv6OrPowerOnDelayLines) {
  become("blade");
  const std::string network = section_text(get_bmcOutputDataNetwork);
  const std::string misc = section_text(get_bmcOutputDataMisc);
  // The first label alone already rules out every line that begins with "IPv6 ", given how
  // has_label matches. The others are there so that a failure names the exact line that appeared.
  for (const char* label : {"IPv6", "IPv6 Address Assignment Mode", "IPv6 Link Local Address",
                            "IPv6 Global Address", "IPv6 Static Address", "IPv6 Prefix Length",
                            "IPv6 Gateway Address", "IPv6 DNS Server Address"})
    EXPECT_FALSE(has_label(network, label)) << label;
  // In the standard machine's report these labels stand directly before and after the missing
  // lines. Finding them shows that the writers got past the gap, because the negative checks above
  // would also pass on an empty report.
  EXPECT_TRUE(has_label(network, "Domain Name"));
  EXPECT_TRUE(has_label(network, "Access Limitation Type"));
  EXPECT_FALSE(has_label(misc, "Random Delay Time"));
  EXPECT_FALSE(has_label(misc, "Delay Time (seconds)"));
  EXPECT_TRUE(has_label(misc, "AC-Link"));
  EXPECT_TRUE(has_label(misc, "Platfrom Event Filter"));
}

// The BMC of the simulator hands back no password, so the documents come from a stand-in
// engine that holds one in every password field.
TEST(ReportSectionSecrets, NoPasswordReachesTheReport) {
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  settings_test::FakeEngine engine;
  // Ten characters that should occur nowhere else in the documents, so finding them in an output
  // can only mean that a protected field was printed.
  const std::string secret = "Top$ecret7";
  for (uint8_t kind : {0, 1, 2, 3, 81}) {
    std::string document = sim::factory_document("standard", kind);
    // Every password key's and the community's empty text, whatever the document's spacing.
    for (const std::string key : {"PASSWORD\"", "COMMUNITY\""}) {
      // Finds a key, then the next empty pair of quotes after it, and puts the secret between
      // them: "PASSWORD": "" becomes "PASSWORD": "Top$ecret7". The search text ends in the key's
      // closing quote, so longer keys that end in the same word match too. After an insertion `at`
      // stands on the opening quote, before the secret, and the next search goes on from there;
      // the secret does not contain a key, so the loop moves forward until no key or no empty pair
      // is left.
      for (size_t at = 0; (at = document.find(key, at)) != std::string::npos;) {
        at = document.find("\"\"", at + key.size());
        if (at == std::string::npos) break;
        document.insert(at + 1, secret);
      }
    }
    engine.blocks[kind] = document;
  }
  // The records the report reads hold the secrets.
  BmcUsrAcctRec users[settings::kUserCount];
  // These reads are asserted because the test means nothing without them: if the secret never
  // reached the records, its absence from the report would prove nothing. The first account keeps
  // a password from the factory document, which gives a second value to look for.
  ASSERT_EQ(get_bmcUsrAcct(users), 0) << engine.log_text();
  ASSERT_EQ(users[2].password, secret);
  const std::string factoryPassword = users[0].password;
  ASSERT_FALSE(factoryPassword.empty());
  BmcUsrLdapPropRec ldap;
  ASSERT_EQ(get_bmcUsrLdapProp(&ldap, 0), 0);
  ASSERT_EQ(ldap.bindPassword, secret);

  BmcAltMailRec mail;
  ASSERT_EQ(get_bmcAltMail(&mail), 0) << engine.log_text();
  BmcAltSmtpRec smtp;
  ASSERT_EQ(get_bmcAltSmtp(&smtp, 0), 0);
  ASSERT_EQ(smtp.password, secret);
  BmcAltSnmpRec snmp;
  ASSERT_EQ(get_bmcAltSnmp(&snmp, 0), 0);
  // The community is checked in clear here, so the stars expected in the report must come from the
  // writer and not from the data.
  ASSERT_EQ(snmp.community, secret);

  const std::string report = section_text(get_bmcOutputDataUser);
  // Shows that the LDAP block, which belongs to a record holding a bind password, was really
  // written before the absence of both passwords is checked.
  EXPECT_NE(report.find("bmc-admins"), std::string::npos) << report;
  EXPECT_EQ(report.find(secret), std::string::npos) << report;
  EXPECT_EQ(report.find(factoryPassword), std::string::npos) << report;
  const std::string alert = section_text(get_bmcOutputDataAlert);
  EXPECT_NE(alert.find("\nSMTP Server                                  :mail.example.com\n"),
            std::string::npos)
      << alert;
  // Eight stars stand for a community of ten characters, so the mask does not give away the length
  // of the name.
  EXPECT_NE(alert.find("\nCommunity Name                               :********\n"),
            std::string::npos)
      << alert;
  EXPECT_EQ(alert.find(secret), std::string::npos) << alert;
  // The engine's log is covered as well, since it has been collecting lines from all the reads and
  // both report sections above.
  EXPECT_EQ(engine.log_text().find(secret), std::string::npos);
}

// A section whose settings cannot be read: its banner, the failure line and the closing empty
// line, and its error in the log under the writer's name.
TEST(ReportSectionFailure, ASectionThatCannotReadItsSettingsSaysSo) {
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  struct Case {
    // One writer with the banner it must still print, and the function name and message of the log
    // entry it must leave.
    int (*writer)(FILE*);
    const char* banner;
    const char* function;
    const char* error;
  };
  const Case cases[] = {
      {get_bmcOutputDataMisc,
       "*************************** Miscellaneous ***************************\n",
       "get_bmcOutputDataMisc", "Miscellaneous error."},
      {get_bmcOutputDataNetwork,
       "****************************** Network ******************************\n",
       "get_bmcOutputDataNetwork", "Network error."},
      {get_bmcOutputDataUser,
       "******************************* User ********************************\n",
       "get_bmcOutputDataUser", "User error."},
      {get_bmcOutputDataSystemOperate,
       "************************* System Operation **************************\n",
       "get_bmcOutputDataSystemOperate", "System Operation error."},
      {get_bmcOutputDataControl,
       "****************************** Control ******************************\n",
       "get_bmcOutputDataControl", "Control error."},
      {get_bmcOutputDataEco,
       "******************************** ECO ********************************\n",
       "get_bmcOutputDataEco", "Eco error."},
      {get_bmcOutputDataAlert,
       "******************************* Alert *******************************\n",
       "get_bmcOutputDataAlert", "Alert error."},
      {get_bmcOutputDataBattery,
       "***************** Battery Controller Configuration ******************\n",
       "get_bmcOutputDataBattery", "Battery error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // A new engine for each case starts with its own log, so an entry from an earlier writer
    // cannot satisfy the check for this one. The failing result is set before the writer runs, so
    // its reads through the engine report an error.
    settings_test::FakeEngine engine;
    engine.get_result = -1;
    // The comparison covers the whole text, so a block heading such as "[Network]" or a
    // half-written list of settings after the banner would fail it. The return value of 10 is the
    // same for all eight writers.
    EXPECT_EQ(section_text(c.writer, 10),
              std::string(c.banner) + "Get BMC information was failed.\n\n");
    bool logged = false;
    // Function and message must match in the same entry. Other entries are allowed around it,
    // because lower layers may log the failed read too.
    for (const auto& line : engine.log)
      logged |= line.function == c.function && line.message == c.error;
    EXPECT_TRUE(logged) << engine.log_text();
  }
}

}  // namespace
