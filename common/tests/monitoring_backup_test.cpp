/*
 * Checks the text backup of the monitoring settings in both directions: the registry written out
 * as labelled lines, and such a file read back into the registry and the watchdog driver. The
 * fixture starts each test from one known set of registry values, and kText is the exact text
 * those values give. Restore tests put a file in the private sysroot, call restoreMonitoring, then
 * compare a snapshot of the registry and the requests the driver saw. The driver is either a
 * Simulator, which shows the resulting timer state, or a RecordingDriver, which shows whether it
 * was called at all. One must be alive before a restore that is expected to succeed.
 */
#include "common/monitoring_backup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/tests/monitoring_test_support.h"
#include "platform/files.h"
#include "settings/backup_restore.h"
#include "settings/report_stream.h"
#include "settings/tests/report_test_support.h"
#include "settings/tests/sysinfo_fake.h"
#include "sim/simulator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using monitoring_test::MonitoringTest;
using monitoring_test::RecordingDriver;
using report_test::capture;

// Kept apart from kText because some tests look for the banner alone, to tell whether the
// monitoring part was begun.
const std::string kBanner =
    "****************************** Monitoring ******************************\n";

// Must stay in step with store_settings(). The action values split into two hex digits: 0x21 gives
// NMI at the timeout and Reset after it, 0x02 gives None and Power off. The stored pre-timeout has
// no line here, so a backup does not carry it.
const std::string kText = kBanner +
                          "[WDT]\n"
                          "Monitor System Hangs                 :Enable\n"
                          "Timeout (seconds) (WDT)              :300\n"
                          "Interval (seconds) (WDT)             :45\n"
                          "Action at timeout (WDT)              :NMI\n"
                          "Action after timeout (WDT)           :Reset\n"
                          "[Shutdown]\n"
                          "Monitor Shutdown Hangs               :Enable\n"
                          "Timeout (seconds) (Shutdown)         :900\n"
                          "Action at timeout (Shutdown)         :None\n"
                          "Action after timeout (Shutdown)      :Power off\n";

class MonitoringBackupTest : public MonitoringTest {
 protected:
  // The keys have to exist before the values are stored, because set() opens a key and does not
  // create it.
  MonitoringBackupTest() {
    report_test::set_firmware_revision("01.23");
    create_keys();
    store_settings();
  }

  // The settings of kText, and a pre-timeout.
  void store_settings() {
    set(kWDTEnable, 1);
    set(kWDTCountValue, 300);
    set(kWDTPollingTime, 45);
    set(kWDTTimeoutAction, 0x21);
    set(kWDTPreTimeoutInterval, 10);
    set(kSDMonitorEnable, 1);
    set(kSDCountValue, 900);
    set(kSDTimeoutAction, 0x02);
  }

  // The order matters: ADisabledBlockNeedsOnlyItsEnableLine changes entries 0 and 4 by position. A
  // value that cannot be read appears as nullopt, so a snapshot also notices values that were
  // added or removed. The pre-timeout is left out.
  std::vector<std::optional<uint32_t>> settings() {
    std::vector<std::optional<uint32_t>> values;
    for (const char* name : {kWDTEnable, kWDTCountValue, kWDTPollingTime, kWDTTimeoutAction,
                             kSDMonitorEnable, kSDCountValue, kSDTimeoutAction}) {
      values.push_back(get(name));
    }
    return values;
  }

  // Each call replaces the content of the same file, so only the last text given is there to
  // restore.
  std::string file_with(const std::string& text) {
    const std::string path = sysroot_.file(kMonitoringBackupFile);
    EXPECT_TRUE(platform::files::write_file_atomically(path, text));
    return path;
  }

  // Tests that make a system-information read fail put the answers back for the next test.
  void TearDown() override { sysinfo_fake::reset(); }

  // The revision has to equal the one set in the constructor, or the expected heading differs from
  // the one written.
  const std::string system_info_ = report_test::system_info_text("01.23");
};

TEST_F(MonitoringBackupTest, TheTextFollowsTheRegistry) {
  // The second argument chooses the heading: 0 writes the monitoring text alone, 1 puts the system
  // information before it.
  EXPECT_EQ(capture([](FILE* out) { EXPECT_EQ(putMonitoringData(out, 0), 0); }), kText);
  EXPECT_EQ(capture([](FILE* out) { EXPECT_EQ(putMonitoringData(out, 1), 0); }),
            system_info_ + kText);
}

TEST_F(MonitoringBackupTest, ActionsAndSwitchesAreShownAsThePagesShowThem) {
  struct Case {
    uint32_t enable;
    uint32_t actions;
    const char* lines;
  };
  // The high hex digit is the action at the timeout, the low one the action after it. 0x23
  // therefore reads NMI and Power cycle, and 0x25 keeps NMI while its unknown 5 falls back to
  // System.
  const Case cases[] = {
      {0, 0x00,
       "Monitor System Hangs                 :Disable\n"
       "Action at timeout (WDT)              :None\n"
       "Action after timeout (WDT)           :System\n"},
      {1, 0x23,
       "Monitor System Hangs                 :Enable\n"
       "Action at timeout (WDT)              :NMI\n"
       "Action after timeout (WDT)           :Power cycle\n"},
      // Values this system never writes: any enable but 0 is on, an unknown action is System.
      {2, 0x25,
       "Monitor System Hangs                 :Enable\n"
       "Action at timeout (WDT)              :NMI\n"
       "Action after timeout (WDT)           :System\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    set(kWDTEnable, c.enable);
    set(kWDTTimeoutAction, c.actions);
    std::string shown;
    std::string text = capture([](FILE* out) { putMonitoringData(out, 0); });
    // Takes one line at a time with its newline, so that the kept lines join up to the form of
    // Case::lines.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = text.substr(at, end + 1 - at);
      // "Monitor System" already leaves out the shutdown switch, but both blocks have Action
      // lines, so those of the shutdown block are dropped by their suffix.
      if (line.starts_with("Monitor System") || line.starts_with("Action")) {
        if (line.find("(Shutdown)") == std::string::npos) shown += line;
      }
    }
    EXPECT_EQ(shown, c.lines);
  }
}

TEST_F(MonitoringBackupTest, NothingIsWrittenWhenTheSettingsOrTheSystemCannotBeRead) {
  // With the serial number unreadable the status is 10. The part of the system information written
  // before that stays in the output, but the monitoring text is not begun.
  sysinfo_fake::serial_number.reset();
  std::string text = capture([](FILE* out) { EXPECT_EQ(putMonitoringData(out, 1), 10); });
  EXPECT_EQ(text.find(kBanner), std::string::npos) << text;
  EXPECT_NE(text.find("BMCFW Revision"), std::string::npos) << text;

  // The serial number is still unreadable here, yet the status is 1 and the output is empty: the
  // settings are read before anything is written, so their failure comes first.
  remove(kSDTimeoutAction);
  EXPECT_EQ(capture([](FILE* out) { EXPECT_EQ(putMonitoringData(out, 1), 1); }), "");
}

TEST_F(MonitoringBackupTest, ARestoredBackupGivesBackTheSettings) {
  sim::Simulator machine("standard");
  const std::string path = sysroot_.file(kMonitoringBackupFile);
  FILE* file = nullptr;
  ASSERT_EQ(file_open(&file, path.c_str(), "w"), 0);
  EXPECT_EQ(putMonitoringData(file, 1), 0);
  // Output to a FILE is buffered, so it has to be closed before the restore reads the same path.
  file_close(file);
  // Taken before the values below are changed; the restore has to bring back exactly this list.
  const auto before = settings();

  set(kWDTEnable, 0);
  set(kWDTCountValue, 60);
  set(kWDTTimeoutAction, 0);
  set(kSDCountValue, 300);
  set(kSDTimeoutAction, 0x21);

  EXPECT_EQ(restoreMonitoring(path.c_str()), 0);
  EXPECT_EQ(settings(), before);
  // The driver gets the registry's pre-timeout, as from the monitoring page.
  EXPECT_EQ(machine.watchdog().programmed, (Bytes{0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B}));
  EXPECT_TRUE(machine.watchdog().running);
  EXPECT_NE(log().find("key = [Action after timeout (Shutdown)]  value = [Power off]  flg = [1]"),
            std::string::npos);

  // Without a pre-timeout in the registry the NMI comes at the timeout.
  remove(kWDTPreTimeoutInterval);
  EXPECT_EQ(restoreMonitoring(path.c_str()), 0);
  // Only the third byte differs from the first restore: the pre-timeout 10 (0x0A) is now 0. The
  // last two bytes are the timeout in tenths of a second, low byte first: 300 * 10 = 3000 =
  // 0x0BB8, sent as B8 0B.
  EXPECT_EQ(machine.watchdog().programmed, (Bytes{0x04, 0x21, 0x00, 0x3E, 0xB8, 0x0B}));
}

TEST_F(MonitoringBackupTest, InvalidContentChangesNothing) {
  // Each case replaces the first occurrence of one piece of a valid backup, so a refusal can only
  // come from that change. A null logged means the log is not checked.
  struct Case {
    const char* label;
    std::string from;
    std::string to;
    const char* logged = nullptr;
  };
  // The limits key is empty in this fixture, so the ranges in the messages are the preset ones.
  // The last two cases are refused for their length: 00300 would be 300 as a number, which is
  // within 60-600.
  const Case cases[] = {
      {"enable word in lower case", "Hangs                 :Enable", "Hangs :enable"},
      {"unknown action at timeout", ":NMI", ":nmi"},
      {"unknown action after timeout", ":Power off", ":Power Off"},
      {"WDT timeout missing while enabled", "Timeout (seconds) (WDT)", "Timeout (WDT)"},
      {"shutdown action missing while enabled", "Action after timeout (Shutdown)",
       "Action after (Shutdown)"},
      {"WDT timeout below its limit", ":300", ":20",
       "Timeout must be specified with digit.(60-600)"},
      {"interval not a number", ":45", ":4x", "Interval must be specified with digit.(30-60)"},
      {"shutdown timeout above its limit", ":900", ":9000",
       "Timeout must be specified with digit.(300-6000)"},
      // Cut to four characters it would read as 6000, within the limits.
      {"shutdown timeout longer than its field", ":900", ":60000"},
      {"WDT timeout with a leading zero too many", ":300", ":00300"},
  };
  RecordingDriver driver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text = system_info_ + kText;
    const size_t at = text.find(c.from);
    // Without this a changed label in kText would leave the text valid, and the case would no
    // longer test its change.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    set(kWDTEnable, 0);
    // The file says Enable while the registry now says 0, so a restore that wrote before it had
    // checked the whole text would show up here.
    const auto before = settings();

    // Status 2 stands for content that is refused; a file that cannot be opened or a driver that
    // is absent gives 1.
    EXPECT_EQ(restoreMonitoring(file_with(text).c_str()), 2);
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(driver.requests.empty());
    if (c.logged) {
      // The log is not cleared between cases. The three expected messages have different names or
      // ranges, so one case cannot pass on the message of another.
      EXPECT_NE(log().find(std::string(c.logged) + "\n"), std::string::npos) << log();
    }
  }
}

// The numbers of a disabled block are written as the registry holds them; they must not stop
// the backup from restoring.
TEST_F(MonitoringBackupTest, ABackupOfDisabledBlocksWithLongNumbersRestoresUnchanged) {
  sim::Simulator machine("standard");
  set(kWDTEnable, 0);
  set(kWDTCountValue, 12345);
  set(kWDTPollingTime, 99999);
  set(kSDMonitorEnable, 0);
  set(kSDCountValue, 65536);
  const std::string path = file_with(capture([](FILE* out) { putMonitoringData(out, 1); }));
  // Snapshot with both blocks off. They are switched on afterwards, so the restore has to write
  // the two zeros, while 12345, 99999 and 65536 must neither be refused nor altered.
  const auto before = settings();
  set(kWDTEnable, 1);
  set(kSDMonitorEnable, 1);

  EXPECT_EQ(restoreMonitoring(path.c_str()), 0);
  EXPECT_EQ(settings(), before);
}

// What is not a monitoring text (no monitoring line, not a regular file, too large, a NUL byte,
// bytes that are not UTF-8) is invalid, read without waiting, and changes nothing.
TEST_F(MonitoringBackupTest, WhatIsNoMonitoringTextChangesNothing) {
  RecordingDriver driver;
  const std::string path = sysroot_.file(kMonitoringBackupFile);
  struct Case {
    const char* label;
    std::function<void()> plant;
  };
  // The NUL, UTF-8 and size cases contain the whole of kText, so they would restore if the fault
  // were overlooked. Opening a FIFO that has no writer can block, and /dev/zero never ends, so
  // both would hang a plain read.
  const Case cases[] = {
      {"empty", [&] { file_with(""); }},
      {"system information only", [&] { file_with(system_info_ + kBanner + "[WDT]\n"); }},
      {"NUL byte", [&] { file_with(kText.substr(0, 40) + std::string(1, '\0') + kText); }},
      {"not UTF-8", [&] { file_with("Product Name :\xFF\n" + kText); }},
      {"larger than a restore takes",
       [&] { file_with(kText + std::string(settings::kRestoreFileLimit, '\n')); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // mkfifo and symlink fail when the path exists, so the file of the previous case goes first.
    // The std:: is needed: the fixture's own remove() deletes a registry value.
    std::remove(path.c_str());
    c.plant();
    const auto before = settings();
    EXPECT_EQ(restoreMonitoring(path.c_str()), 2);
    EXPECT_EQ(settings(), before);
    EXPECT_TRUE(driver.requests.empty());
  }
}

TEST_F(MonitoringBackupTest, ADisabledBlockNeedsOnlyItsEnableLine) {
  RecordingDriver driver;
  // Neither the banner, the section headings nor the padding before the colon is needed for a line
  // to be recognised.
  const std::string path = file_with(
      "Monitor System Hangs:Disable\n"
      "Monitor Shutdown Hangs:Disable\n");
  const auto before = settings();

  EXPECT_EQ(restoreMonitoring(path.c_str()), 0);
  // The timeouts and actions keep their stored values; only the two switches become 0.
  auto expected = before;
  expected[0] = 0;  // WDTEnable
  expected[4] = 0;  // SDMonitorEnable
  EXPECT_EQ(settings(), expected);
  ASSERT_EQ(driver.requests.size(), 1u) << "stopped, not started";
  // The actions, the pre-timeout and the countdown are sent as 0, although the registry still
  // holds 0x21, 10 and 300.
  EXPECT_EQ(driver.requests[0].input, (Bytes{0x04, 0x00, 0x00, 0x3E, 0x00, 0x00}));
}

TEST_F(MonitoringBackupTest, TheRestoreFailsWithoutTheFileOrTheDriver) {
  const std::string missing = sysroot_.file("nowhere/monitoring.bak");
  EXPECT_EQ(restoreMonitoring(missing.c_str()), 1);
  EXPECT_EQ(log(), "Can not open : " + missing + "\n");

  sim::Simulator machine("zvx");  // no watchdog driver
  set(kWDTEnable, 0);
  // The file would enable the watchdog, so an unchanged 0 shows that nothing was kept when the
  // driver could not be reached.
  const auto before = settings();
  EXPECT_EQ(restoreMonitoring(file_with(kText).c_str()), 1);
  EXPECT_EQ(settings(), before);
}

TEST_F(MonitoringBackupTest, LinesAreMatchedByTheirWholeLabel) {
  struct Case {
    const char* line;
    int found;
    const char* value;
  };
  // Runs of colons separate the parts: leading ones are skipped and a third part is ignored.
  // Blanks around a part are trimmed, tabs are not. "Hangs   :   " is found with an empty value
  // because blanks follow the colon, while "Hangs:" has no second part and is not found.
  const Case cases[] = {
      {"Monitor System Hangs                 :Enable", 1, "Enable"},
      {"  Monitor System Hangs  :  Disable  ", 1, "Disable"},
      {"::Monitor System Hangs::Enable:trailing", 1, "Enable"},
      {"Monitor System Hangs   :   ", 1, ""},
      {"Monitor System Hangs", 0, ""},
      {"Monitor System Hangs:", 0, ""},
      {"monitor system hangs:Enable", 0, ""},
      {"Monitor System Hangs (WDT):Enable", 0, ""},
      {"\tMonitor System Hangs:Enable", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh table for each line, so that a match from an earlier case cannot linger.
    MonitoringLabel table[kMonitoringItemCount];
    initMonitoringLabels(table);
    parseMonitoringLine(c.line, table, kMonitoringItemCount);
    EXPECT_EQ(table[kItemWdtEnable].found, c.found);
    EXPECT_EQ(table[kItemWdtEnable].value, c.value);
  }

  MonitoringLabel table[kMonitoringItemCount];
  initMonitoringLabels(table);
  parseMonitoringLine("Timeout (seconds) (WDT):300", table, kMonitoringItemCount);
  parseMonitoringLine("Timeout (seconds) (WDT):600", table, kMonitoringItemCount);
  EXPECT_EQ(table[kItemWdtTimeout].value, "600") << "a later line replaces an earlier one";
}

// The overlong line starts with 1100 blanks. If it were read in pieces, its tail would look like a
// later "Monitor System Hangs:Enable" and override the Disable line above it. The fixture stores
// 1, so reading 0 also proves that the Disable line was applied.
TEST_F(MonitoringBackupTest, TheRestOfAnOverlongLineIsNotALineOfItsOwn) {
  RecordingDriver driver;
  const std::string path = file_with(
      "Monitor System Hangs:Disable\n"
      "Monitor Shutdown Hangs:Disable\n" +
      std::string(1100, ' ') + "Monitor System Hangs:Enable\n");
  EXPECT_EQ(restoreMonitoring(path.c_str()), 0);
  EXPECT_EQ(get(kWDTEnable), 0u);
}

TEST_F(MonitoringBackupTest, TheMonitoringReportBeginsWithTheSystemInformation) {
  {
    sim::Simulator machine("standard");
    EXPECT_EQ(capture([](FILE* out) { EXPECT_EQ(get_bmcOutputDataMonitoring(out), 0); }),
              system_info_ + kText);
  }
  {
    sim::Simulator machine("zvx");
    // Unlike putMonitoringData, the report does not stay silent on a failure: the banner is
    // followed by a message, and the status is 1.
    EXPECT_EQ(capture([](FILE* out) { EXPECT_EQ(get_bmcOutputDataMonitoring(out), 1); }),
              system_info_ + kBanner + "Get Monitoring information was failed.\n");
    sysinfo_fake::product_name.reset();
    const std::string text =
        capture([](FILE* out) { EXPECT_EQ(get_bmcOutputDataMonitoring(out), 10 | 1); });
    EXPECT_TRUE(text.ends_with(kBanner + "Get Monitoring information was failed.\n")) << text;
  }
}

}  // namespace
