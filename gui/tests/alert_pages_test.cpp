// The alert pages from the tree to the simulated BMC and back: the level grid, the mail and
// SNMP pages (load, edit, validate, confirm, store), the page of machines without the pilot
// device, and the alert tests through their status dialog.
#include <json-c/json.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_alerts.h"
#include "engine/initialize.h"
#include "gui/alert_test_status_dlg.h"
#include "gui/desktop_facts.h"
#include "gui/gui_log.h"
#include "gui/page_helpers.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/module.h"
#include "platform/ui/constants.h"
#include "platform/ui/screenshot.h"
#include "settings/alert_exchange.h"
#include "sim/state_store.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirm = "Apply Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
const char* const kSent =
    "The test alert is sent.\nPlease, confirm the reception at the alert receiver.";
const char* const kNotSent = "Failed to send the test alert.";

// Grid ids of grid row k (0-based) of the mail page: receiver t, column c (0 Error, 1 Warning,
// 2 Information), and of the SNMP page.
int MailCheck(int k, int t, int c) {
  // The table is indexed by column first, then receiver: row 0, To 2, Information is first[2][1],
  // 7410. Later rows have computed ids, one block of 50 for each pair of column and receiver; row
  // 1, To 1, Information is 8000 + 6 * 50 + 1 = 8301. A row number must stay below 50 or it runs
  // into the next block.
  static const int first[3][3] = {{7397, 7403, 7405}, {7399, 7407, 7409}, {7401, 7410, 7411}};
  return k == 0 ? first[c][t] : 8000 + (c * 3 + t) * 50 + k;
}
// Row 0 uses 7072 to 7074; row 2, Information is 8500 + 2 * 50 + 2 = 8602.
int SnmpCheck(int k, int c) { return k == 0 ? 7072 + c : 8500 + c * 50 + k; }

// Drives the real dialogs against a simulated BMC. Load, Click, ChooseLevel and Apply act as the
// user would; Held and Policies read the settings document the BMC ended up with, and Sent reads
// the requests that went to it.
class AlertPagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start("standard");
  }
  // Sets the process up as if it had started on the given machine. SetUp does this for "standard";
  // a test for another machine calls it again before it constructs its dialog, because the pages
  // depend on the facts found here. The profile name is kept since Held opens the state store by
  // it.
  void Start(const std::string& profile) {
    profile_ = profile;
    Become(profile);
    Install(true);
    InitGuiLog();
    NoteDesktopFacts();
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
  }
  // Creates the dialog and selects a tree node, which makes the dialog read that page's settings.
  // The nodes used here are 123 mail alert, 124 mail test, 125 SNMP alert and 126 SNMP test. An
  // ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  void Load(CHalwickDlg& dlg, int node) {
    dlg.create(nullptr);
    QTreeWidgetItem* item = FindNode(dlg, node);
    ASSERT_NE(item, nullptr);
    dlg.tree_select(IDC_SETTINGS_TREE, item);
    ASSERT_EQ(dlg.LastGetResult(), 0);
  }
  static void Click(Dialog& dialog, int id) {
    static_cast<QAbstractButton*>(dialog.control(id))->click();
  }
  // Sends the selection-change notification by hand after setting the level, so that the page runs
  // its level rule as it does for a user's pick.
  static void ChooseLevel(Dialog& page, int list, int level) {
    page.combo_select(list, level);
    page.send_message(WM_COMMAND, make_wparam(list, CBN_SELCHANGE), 0);
  }
  // Returns after the whole apply has run, message boxes included, so a test must queue the boxes
  // it expects beforehand.
  static void Apply(CHalwickDlg& dlg) {
    dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  }

  // A member of the alert document that the simulated BMC holds, by dotted path below
  // ALERTCONFIG ("SMTP.HEADER.TO[1].ADDR"), as JSON text.
  std::string Held(const std::string& path) {
    const auto text = sim::StateStore(profile_).text("config_block.3");
    if (!text) return "<no document>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* node = nullptr;
    json_object_object_get_ex(root, "ALERTCONFIG", &node);
    std::stringstream parts(path);
    std::string part;
    while (node != nullptr && std::getline(parts, part, '.')) {
      // A part such as "TO[1]" is split into the member name TO and the index 1; -1 means that the
      // member itself is wanted, not an element of it.
      int index = -1;
      if (const size_t at = part.find('['); at != std::string::npos) {
        index = std::stoi(part.substr(at + 1));
        part = part.substr(0, at);
      }
      json_object* next = nullptr;
      json_object_object_get_ex(node, part.c_str(), &next);
      // An index past the end yields null, which ends the walk as "<missing>"; Policies relies on
      // this to find the end of its list.
      if (next != nullptr && index >= 0) next = json_object_array_get_idx(next, index);
      node = next;
    }
    // Copied into a string before the root is released, because json-c owns the serialised text.
    // The nodes on the way are borrowed from the root, so the root alone is released.
    std::string value = node != nullptr
                            ? json_object_to_json_string_ext(node, JSON_C_TO_STRING_PLAIN)
                            : "<missing>";
    json_object_put(root);
    return value;
  }
  // Joins the individual policy entries in document order, without their JSON quotes, into one
  // line such as "07_6F_111 01_01_110". An empty list gives an empty string.
  std::string Policies(const std::string& group) {
    std::string out;
    for (int i = 0;; ++i) {
      const std::string cell =
          Held(group + ".POLICY.INDIVIDUALENTRY[" + std::to_string(i) + "].POLICY");
      if (cell == "<missing>") break;
      out += (out.empty() ? "" : " ") + cell.substr(1, cell.size() - 2);
    }
    return out;
  }
  // Requests of one command in the journal, and their first data byte after the address bytes.
  std::vector<std::vector<uint8_t>> Sent(uint8_t netfnShifted, uint8_t cmd) {
    // Looks for the two bytes side by side, because the address bytes in front of them vary in
    // number, and keeps what follows the first match. The network function is passed as it
    // travels, shifted left by two: 0x3E becomes 0xF8 and 0x04 becomes 0x10.
    std::vector<std::vector<uint8_t>> out;
    for (const sim::JournalEntry& e : machine().journal()) {
      for (size_t i = 0; i + 1 < e.request.size(); ++i) {
        if (e.request[i] == netfnShifted && e.request[i + 1] == cmd) {
          out.emplace_back(e.request.begin() + static_cast<long>(i) + 2, e.request.end());
          break;
        }
      }
    }
    return out;
  }

  // Waits (in the event loop) for the alert-test status dialog to finish, notes its caption,
  // status text and whether OK was disabled at first, and closes it with OK.
  struct TestOutcome {
    std::string caption, text;
    // Set only after the dialog's texts were noted, so tests assert it before they compare them.
    bool finished = false;
  };
  void CloseTestWhenDone(TestOutcome& outcome) {
    // Must be armed before the dialog opens: the modal dialog blocks the caller, and only its
    // event loop lets this timer fire. The outcome is held by reference and has to live until
    // then.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &outcome] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->property("hwui_template").toInt() != IDD_ALERT_TEST_STATUS)
          continue;
        QPushButton* ok = w->findChild<QPushButton*>();
        // A disabled OK means that the test is still running; the next tick looks again.
        if (ok == nullptr || !ok->isEnabled()) return;
        outcome.caption = w->windowTitle().toStdString();
        for (QLabel* label : w->findChildren<QLabel*>()) {
          const std::string text = label->text().toStdString();
          // Any label other than the fixed caption is taken as the status text.
          if (text != "Status :") outcome.text = text;
        }
        outcome.finished = true;
        // Stopped before the click, so that no further tick can run while the dialog closes.
        timer->stop();
        timer->deleteLater();
        ok->click();
        return;
      }
    });
    timer->start(0);
  }
  // A secret reaches no log or file of the system besides the simulated BMC's own state.
  void ExpectOnlyTheBmcHolds(const std::string& secret) {
    // Walks everything below the test's root directory, logs included, and passes over the
    // simulator's own files, where the secret is meant to be.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
      if (!entry.is_regular_file() || entry.path().string().find("bmcsim") != std::string::npos)
        continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_EQ(text.str().find(secret), std::string::npos) << entry.path();
    }
  }
  std::string GuiLog() {
    std::ifstream in(GuiLogPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string profile_;
};

// Follows the grid through a load, a preset level, the return to individual choice, an empty load
// and a store without receivers.
TEST_F(AlertPagesTest, MailGridShowsTheListedRowsAndTheLevelRuleSetsAndKeepsTheBoxes) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));

  // The BMC lists Processor (111) and Temperature threshold (110) in its individual policies.
  EXPECT_EQ(page.combo_selection(7071), 3);
  EXPECT_EQ(page.get_text(7424), "Temperature(Monitoring Threshold)");
  EXPECT_EQ(page.get_text(7425), "Processor");
  EXPECT_FALSE(page.is_shown(7426));
  EXPECT_FALSE(page.is_shown(7471));
  EXPECT_FALSE(page.is_shown(MailCheck(2, 0, 0)));
  EXPECT_FALSE(page.is_shown(7482)) << "the severity labels of surplus rows";
  // The digits of a mail policy stand for Information, Warning and Error, so Temperature's 110
  // leaves Error clear and ticks the other two for To 1.
  EXPECT_EQ(page.get_check(MailCheck(0, 0, 0)), 0);
  EXPECT_EQ(page.get_check(MailCheck(0, 0, 1)), 1);
  EXPECT_EQ(page.get_check(MailCheck(0, 0, 2)), 1);
  EXPECT_EQ(page.get_check(MailCheck(1, 0, 0)), 1);
  EXPECT_FALSE(page.is_shown(MailCheck(1, 0, 1))) << "Processor has no Warning column";
  EXPECT_TRUE(page.is_shown(MailCheck(1, 0, 2)));
  EXPECT_TRUE(page.is_enabled(MailCheck(0, 0, 0))) << "To 1 is ticked";
  EXPECT_FALSE(page.is_enabled(MailCheck(0, 1, 0))) << "To 2 is not";
  const int labelBottom = page.control_rect(7333).bottom() + 1;
  // The box is sized to its rows: it reaches from the label to the last shown row plus 120 pixels,
  // and the scroll range below ends 100 pixels after that row.
  EXPECT_EQ(page.control_rect(7332).height(),
            page.control_rect(7425).bottom() + 1 - labelBottom + 120);
  ScrollInfo info;
  ASSERT_TRUE(page.get_scroll_info(info));
  EXPECT_EQ(info.max, page.control_rect(7425).bottom() + 1 + 100);

  ChooseLevel(page, 7071, 1);
  for (int t = 0; t < 3; ++t) {
    // Visits rows 0 and 47, the first and the last. Row 47 is hidden here, which shows that a
    // preset sets the boxes of hidden rows as well.
    for (int k = 0; k < 48; k += 47) {
      EXPECT_EQ(page.get_check(MailCheck(k, t, 0)), 1);
      EXPECT_EQ(page.get_check(MailCheck(k, t, 1)), 1);
      EXPECT_EQ(page.get_check(MailCheck(k, t, 2)), 0);
      EXPECT_FALSE(page.is_enabled(MailCheck(k, t, 0)));
    }
  }
  // Going back to individual choice does not restore what was loaded: Information was ticked at
  // first and stays clear after the preset. Only the boxes of ticked receivers can be edited
  // again, so those of To 3 stay disabled.
  ChooseLevel(page, 7071, 3);
  EXPECT_EQ(page.get_check(MailCheck(0, 0, 1)), 1) << "the states stay";
  EXPECT_EQ(page.get_check(MailCheck(0, 0, 2)), 0);
  EXPECT_TRUE(page.is_enabled(MailCheck(0, 0, 2)));
  EXPECT_FALSE(page.is_enabled(MailCheck(0, 2, 2)));

  // A later load without entries hides every row and shrinks the box from its designed height.
  const AlertPolicyFlags held = g_alertPolicyFlags[0];
  // 2160 units at 7/4 pixels each make 3780, so the empty box is left 80 pixels high.
  const int designed = 2160 * 7 / 4;  // dialog units of the template's box
  // -2 in a row's first three flags marks it as not listed by the BMC.
  for (auto& row : g_alertPolicyFlags[0].flags) row[0] = row[1] = row[2] = -2;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(7424));
  EXPECT_FALSE(page.is_shown(MailCheck(0, 0, 0)));
  EXPECT_EQ(page.control_rect(7332).height(), designed - 3700);
  // The flags are global, and the checks below compare with what was read from the BMC.
  g_alertPolicyFlags[0] = held;

  // Without a ticked receiver the level list is off and a store keeps level and flags.
  Click(page, 7054);
  EXPECT_FALSE(page.is_enabled(7071));
  EXPECT_FALSE(page.is_enabled(7057));
  const int32_t before = g_alertPolicyFlags[0].flags[0][2];
  // Changes the box behind the disabled grid; the store must ignore it, as the unchanged flag
  // proves below.
  page.set_check(MailCheck(0, 0, 2), 1);
  page.set_text(7057, "admin@example.com");
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_EQ(g_alertPolicyFlags[0].level, 3u);
  EXPECT_EQ(g_alertPolicyFlags[0].flags[0][2], before);
}

// Edits nearly every field of the page, applies, and compares the document held by the BMC member
// by member.
TEST_F(AlertPagesTest, MailPageAppliesEditsAndTheTickedReceiversPoliciesAfterConfirmation) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
  EXPECT_EQ(page.get_text(7057), "admin@example.com");
  // Position 1 of this radio group is the off button; clicking 7323, the first button, turns the
  // alert on.
  EXPECT_EQ(page.get_radio(7323), 1);
  EXPECT_FALSE(page.is_enabled(7400)) << "the server is required only with the alert on";
  EXPECT_TRUE(page.is_enabled(7062));
  EXPECT_FALSE(page.is_enabled(7069)) << "authentication is off";

  Click(page, 7323);
  EXPECT_TRUE(page.is_enabled(7400));
  page.set_text(7052, "120");
  Click(page, 7054);  // To 1 off: its address stays in the record, marked off
  Click(page, 7055);
  page.set_text(7058, "ops@example.com");
  page.set_text(7061, "Rack 7");
  page.set_check(7000, 0);
  page.set_check(7001, 1);
  page.combo_select(7912, 2);
  page.set_text(7062, "smtp.example.net");
  page.set_text(7063, "587");
  Click(page, 7064);
  EXPECT_TRUE(page.is_enabled(7069));
  // With MD5 and PLAIN cleared, LOGIN remains the one chosen method, which the three AUTH members
  // below confirm.
  page.set_check(7066, 0);
  page.set_check(7068, 0);
  page.set_text(7069, "mailer");
  page.set_text(7070, "s3cretPw");
  page.set_check(MailCheck(0, 1, 2), 1);  // To 2 Information of the temperature row

  // Both boxes are queued in the order in which they appear: the question first, then the report
  // of success.
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);

  EXPECT_EQ(Held("SMTP.VALID"), "true");
  EXPECT_EQ(Held("SMTP.TIMEOUT"), "120");
  EXPECT_EQ(Held("SMTP.HEADER.TO[0].VALID"), "false");
  EXPECT_EQ(Held("SMTP.HEADER.TO[0].ADDR"), "\"admin@example.com\"");
  EXPECT_EQ(Held("SMTP.HEADER.TO[1].VALID"), "true");
  EXPECT_EQ(Held("SMTP.HEADER.TO[1].ADDR"), "\"ops@example.com\"");
  EXPECT_EQ(Held("SMTP.HEADER.SUBJECT"), "\"Rack 7\"");
  EXPECT_EQ(Held("SMTP.HEADER.SUBJECTSEVERITY"), "false");
  EXPECT_EQ(Held("SMTP.HEADER.XPRIORITY"), "true");
  EXPECT_EQ(Held("SMTP.HEADER.DATEFORMAT"), "\"YYYYMMDD\"");
  EXPECT_EQ(Held("SMTP.SERVER.ADDR"), "\"smtp.example.net\"");
  EXPECT_EQ(Held("SMTP.SERVER.PORT"), "587");
  EXPECT_EQ(Held("SMTP.SERVER.SMTPAUTH"), "true");
  EXPECT_EQ(Held("SMTP.SERVER.AUTHMD5VALID"), "false");
  EXPECT_EQ(Held("SMTP.SERVER.AUTHLOGINVALID"), "true");
  EXPECT_EQ(Held("SMTP.SERVER.AUTHPLAINVALID"), "false");
  EXPECT_EQ(Held("SMTP.SERVER.USERNAME"), "\"mailer\"");
  EXPECT_EQ(Held("SMTP.SERVER.PASSWORD"), "\"s3cretPw\"");
  EXPECT_EQ(Held("SMTP.POLICY.TYPE"), "\"INDIVIDUAL\"");
  // Digits Information, Warning, Error; a bit per receiver. To 1's flags stay as read.
  EXPECT_EQ(Policies("SMTP"), "07_6F_111 01_01_310");

  ExpectOnlyTheBmcHolds("s3cretPw");

  // With authentication off a store keeps the methods, the user name and the password.
  Click(page, 7065);
  EXPECT_FALSE(page.is_enabled(7070));
  page.set_text(7069, "other");
  page.set_text(7070, "");
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_STREQ(g_bmcAltSmtpRec.user, "mailer");
  EXPECT_STREQ(g_bmcAltSmtpRec.password, "s3cretPw");
  // The record's switches are inverted: 0 is on and 1 is off, so LOGIN is still chosen.
  EXPECT_EQ(g_bmcAltSmtpRec.authLogin, 0u);
}

// Defaults change the page alone; the record and the BMC follow at Apply.
TEST_F(AlertPagesTest, MailDefaultsApplyTheErrorWarningPresetForToOneOnly) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
  // Emptied first, so that an empty journal afterwards proves that the Default button sent
  // nothing.
  machine().clear_journal();
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_EQ(page.get_text(7062), "0.0.0.0");
  EXPECT_EQ(page.get_text(7063), "25");
  EXPECT_EQ(page.get_check(7068), 1);
  EXPECT_EQ(page.combo_selection(7071), 1);
  EXPECT_EQ(g_alertPolicyFlags[0].level, 3u) << "nothing is stored before Apply";
  EXPECT_EQ(page.get_text(7057), "");
  page.set_text(7057, "admin@example.com");  // a ticked receiver needs its address

  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Held("SMTP.VALID"), "false");
  EXPECT_EQ(Held("SMTP.TIMEOUT"), "30");
  EXPECT_EQ(Held("SMTP.POLICY.TYPE"), "\"NONCRITICAL\"");
  // To 1: Error and Warning on, Information off; Processor's Warning flag keeps its value.
  EXPECT_EQ(Policies("SMTP"), "07_6F_011 01_01_011");
}

// Makes two mistakes at once, a timeout of 5 and an empty server, and expects both complaints in a
// single box.
TEST_F(AlertPagesTest, AMailValidationFailureShowsTheMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
  Click(page, 7323);
  page.set_text(7052, "5");
  page.set_text(7062, "");

  // The expected text comes from the library's own checks, run on copies of the records that carry
  // the same input as the page. This way the test does not repeat the wording. A valid of 0 stands
  // for the alert being on.
  BmcAltMailRec mail = g_bmcAltMailRec;
  std::strcpy(mail.timeout, "5");
  mail.valid = 0;
  BmcAltSmtpRec smtp = g_bmcAltSmtpRec;
  smtp.server[0] = '\0';
  MessageList expected = nullptr;
  // A bitwise or, because || would skip the second check after the first one failed and its
  // messages would be absent from the list.
  ASSERT_EQ(check_MailAlertInput(mail, &expected) | check_SmtpServerInput(smtp, 0, &expected), 1);
  // Copied out of the list before the list is freed.
  const std::string text = expected;
  free_MessageList(&expected);

  machine().clear_journal();
  boxes.expect(text);
  Apply(dlg);
  // The validation has to come before any traffic, so not even a read may appear in the journal.
  EXPECT_TRUE(machine().journal().empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// Covers a refused store, a full apply, the PEF notice and the values that a store takes from
// disabled fields.
TEST_F(AlertPagesTest, SnmpPageShowsThePefNoticeAndAppliesTheRecordAndTheSnmpPolicies) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSnmpAlert& page = dlg.m_CSnmpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 125));
  EXPECT_FALSE(page.is_shown(7625)) << "PEF is on";
  EXPECT_EQ(page.get_text(7359), "server01");
  EXPECT_EQ(page.get_radio(7366), 1);
  EXPECT_FALSE(page.is_enabled(7369)) << "acknowledgement is off";
  EXPECT_EQ(page.combo_selection(7383), 0);
  EXPECT_EQ(page.get_text(7563), "Temperature(Monitoring Threshold)");
  EXPECT_EQ(page.get_text(7564), "Processor");
  EXPECT_EQ(page.get_text(7565), "Memory");
  EXPECT_FALSE(page.is_shown(7566));
  EXPECT_FALSE(page.is_enabled(7383)) << "no receiver is ticked";
  EXPECT_TRUE(page.get_text(7916).find("QYX CORVANE Manager") != std::string::npos);

  // An enabled alert needs the community: the store is refused and nothing is sent.
  Click(page, 7353);
  Click(page, 7378);
  machine().clear_journal();
  // Mirrors the two clicks above, alert on and receiver 1 on, while the community is still empty;
  // 0 is the on value in both members.
  BmcAltSnmpRec refused = g_bmcAltSnmpRec;
  refused.valid = 0;
  refused.dstValid[0] = 0;
  MessageList expected = nullptr;
  ASSERT_EQ(check_SnmpAlertInput(refused, &expected), 1);
  boxes.expect(expected);
  free_MessageList(&expected);
  Apply(dlg);
  EXPECT_TRUE(machine().journal().empty());

  page.set_text(7361, "ops-ring");
  page.set_text(7377, "198.51.100.20");
  Click(page, 7380);
  page.set_text(7051, "198.51.100.22");
  Click(page, 7364);
  Click(page, 7366);
  page.set_text(7369, "5");
  page.set_text(7373, "12");
  EXPECT_TRUE(page.is_enabled(7383));
  // Level 2 is the one stored as "INFO" and ticks all three columns.
  ChooseLevel(page, 7383, 2);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);

  EXPECT_EQ(Held("SNMP.VALID"), "true");
  EXPECT_EQ(Held("SNMP.COMMUNITY"), "\"ops-ring\"");
  EXPECT_EQ(Held("SNMP.PROCESS"), "\"ALL\"");
  EXPECT_EQ(Held("SNMP.ACKNOWLEDGE"), "true");
  EXPECT_EQ(Held("SNMP.RETRY"), "5");
  EXPECT_EQ(Held("SNMP.TIMEOUT"), "12");
  EXPECT_EQ(Held("SNMP.DST[0].VALID"), "true");
  EXPECT_EQ(Held("SNMP.DST[0].ADDR"), "\"198.51.100.20\"");
  EXPECT_EQ(Held("SNMP.DST[1].VALID"), "false");
  EXPECT_EQ(Held("SNMP.DST[2].ADDR"), "\"198.51.100.22\"");
  EXPECT_EQ(Held("SNMP.POLICY.TYPE"), "\"INFO\"");
  // Error, Warning, Information as bits 4, 2, 1; unsupported columns keep what was read.
  EXPECT_EQ(Policies("SNMP"), "07_6F_5 01_01_7 0C_6F_7");
  ExpectOnlyTheBmcHolds("ops-ring");

  // PEF off, or unreadable, shows the notice.
  machine().script(sim::Target::Bmc, {0x04, 0x13, {0x01}}, {sim::Answer::reply({0x11, 0x00})});
  page.send_message(WM_PAGE_SHOW);
  EXPECT_TRUE(page.is_shown(7625));
  // Every attempt of the request fails.
  machine().script(sim::Target::Bmc, {0x04, 0x13, {0x01}},
                   std::vector<sim::Answer>(10, sim::Answer::completion(0xC1)));
  page.send_message(WM_PAGE_SHOW);
  EXPECT_TRUE(page.is_shown(7625));
  // Drops the scripted answers, so the simulated BMC replies from its own state, where PEF is on,
  // and the notice goes away.
  machine().clear_knobs();
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(7625));

  // Unticking receiver 3 keeps its address, marked off; greyed retry and timeout still copy.
  Click(page, 7380);
  page.set_text(7051, "203.0.113.1");
  Click(page, 7367);
  EXPECT_FALSE(page.is_enabled(7369));
  // Retry is copied from the page even while its field is disabled, unlike the address of an
  // unticked receiver, which keeps its stored text.
  page.set_text(7369, "2");
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_STREQ(g_bmcAltSnmpRec.dst[2], "198.51.100.22");
  // 1 marks the receiver as off.
  EXPECT_EQ(g_bmcAltSnmpRec.dstValid[2], 1u);
  EXPECT_STREQ(g_bmcAltSnmpRec.retry, "2");
}

// The community has no default: the field is left empty, and the user has to type one before an
// enabled alert can be applied.
TEST_F(AlertPagesTest, SnmpDefaultsLeaveTheCommunityEmptyAndSendNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSnmpAlert& page = dlg.m_CSnmpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 125));
  machine().clear_journal();
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_EQ(page.get_radio(7353), 1);
  EXPECT_EQ(page.get_text(7361), "");
  EXPECT_EQ(page.get_text(7369), "3");
  EXPECT_EQ(page.get_text(7373), "6");
  EXPECT_EQ(page.get_check(7378), 1);
  EXPECT_EQ(page.get_text(7049), "0.0.0.0");
  EXPECT_TRUE(page.is_enabled(7369));
  EXPECT_FALSE(page.is_enabled(7387));
  EXPECT_EQ(page.combo_selection(7383), 1);
  // Level 1 ticks Warning, leaves Information clear and locks the boxes, just as the mail page's
  // preset does.
  EXPECT_EQ(page.get_check(SnmpCheck(0, 1)), 1);
  EXPECT_EQ(page.get_check(SnmpCheck(0, 2)), 0);
  EXPECT_FALSE(page.is_enabled(SnmpCheck(0, 0)));
}

TEST_F(AlertPagesTest, HighEndSnmpPageUsesTheShortListAndItsOwnLevel) {
  testing_support::MessageBoxResponder boxes;
  // Replaces the standard machine of SetUp before the dialog exists, since the dialog settles its
  // tree and pages by the machine.
  Start("highend");
  CHalwickDlg dlg;
  CSnmpAlert& page = dlg.m_CSnmpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 125));
  EXPECT_EQ(dlg.Kind(), PK_SNMP_ALERT_HIGHEND);
  EXPECT_EQ(page.combo_selection(7383), 0);
  EXPECT_EQ(page.get_text(7564), "Processor");
  EXPECT_FALSE(page.is_shown(SnmpCheck(2, 2))) << "high-end Memory has no Information column";
  Click(page, 7378);
  ChooseLevel(page, 7383, 1);
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  // The level must arrive in entry 3 of the high-end array, the one that belongs to this page.
  EXPECT_EQ(g_alertPolicyFlagsHighend[3].level, 1u);
  EXPECT_EQ(Held("SNMP.POLICY.TYPE"), "\"NONCRITICAL\"");
}

// This page has its own record, checked and read back through the library and not through the JSON
// document.
TEST_F(AlertPagesTest, NoPilotPageWritesTheAcknowledgementAndKeepsGreyedValues) {
  testing_support::MessageBoxResponder boxes;
  Start("nopilot3");
  CHalwickDlg dlg;
  CSnmpAlertNoPilotDevice& page = dlg.m_CSnmpAlertNoPilotDevice;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 125));
  ASSERT_EQ(dlg.CurrentPage(), &page);
  // Remembered as the BMC gave them, to prove at the end that neither the defaults nor the
  // rejected 9 were written.
  const std::string retry = page.get_text(13007);
  const std::string timeout = page.get_text(13012);

  machine().clear_journal();
  dlg.send_message(WM_COMMAND, make_wparam(IDC_DEFAULT, BN_CLICKED), 0);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_EQ(page.get_radio(13003), 0);
  EXPECT_EQ(page.get_text(13007), "3");
  EXPECT_EQ(page.get_text(13012), "6");

  page.set_text(13007, "9");
  BmcAltSnmpNoPilotDeviceRec refused = g_bmcAltSnmpNoPilotDeviceRec;
  // Repeats what the page holds now: the retry of 9, the default timeout of 6, and acknowledgement
  // on, which is 0 in the record.
  std::strcpy(refused.current.retry, "9");
  std::strcpy(refused.current.timeout, "6");
  refused.current.acknowledge = 0;
  MessageList expected = nullptr;
  ASSERT_EQ(check_SnmpAlertNoPilotDeviceInput(&refused, &expected), 1);
  boxes.expect(expected);
  free_MessageList(&expected);
  Apply(dlg);
  EXPECT_TRUE(machine().journal().empty());

  // Turns acknowledgement off. Retry and timeout are then disabled, the 9 no longer blocks the
  // apply, and both keep their stored values.
  Click(page, 13004);
  EXPECT_FALSE(page.is_enabled(13007));
  EXPECT_TRUE(page.is_enabled(13015)) << "the note stays";
  boxes.expect(kConfirm, IDOK).expect(kCompleted);
  Apply(dlg);
  BmcAltSnmpNoPilotDeviceRec read{};
  ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&read, 1), 0);
  // 1 is off, so the choice did reach the machine.
  EXPECT_EQ(read.current.acknowledge, 1u);
  EXPECT_EQ(record_text(read.current.retry), retry);
  EXPECT_EQ(record_text(read.current.timeout), timeout);
}

// Runs the test twice: for the sole receiver of the standard machine, then with two usable ones to
// check which receiver a list item stands for.
TEST_F(AlertPagesTest, MailTestRunsForTheChosenReceiverAndShowsTheOutcome) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlertTest& page = dlg.m_CSmtpAlertTest;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 124));
  EXPECT_EQ(dlg.get_text(IDC_APPLY), "Execute");
  EXPECT_EQ(page.combo_count(7925), 1);
  EXPECT_EQ(page.combo_text(7925, 0), "admin@example.com");
  EXPECT_EQ(page.get_text(7011), "Disable");
  EXPECT_EQ(page.get_text(7016), "mail.example.com");
  EXPECT_EQ(page.get_text(7031), "Add a severity information of the alert to mail subject.");
  EXPECT_EQ(page.get_text(7034), "Don't add a X-Priority to mail header.");
  EXPECT_EQ(page.get_text(7036), "MM/DD/YYYY");
  EXPECT_EQ(page.get_text(7023), "Enable");

  machine().clear_journal();
  TestOutcome outcome;
  // Armed before Apply, which returns only after the status dialog has been closed.
  CloseTestWhenDone(outcome);
  Apply(dlg);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.text, kSent);
  EXPECT_EQ(outcome.caption, "QYX Halwick");
  // Started once for To 1, then polled until the BMC stops answering "running".
  const auto sent = Sent(0xF8, 0x52);
  // One start and three polls. The start carries the receiver as a bit, 0x01 for To 1; the last
  // poll carries the same bit plus 0x40, hence 0x41.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], std::vector<uint8_t>{0x01});
  EXPECT_EQ(sent[3], std::vector<uint8_t>{0x41});
  EXPECT_NE(GuiLog().find("CAlertTestStatusDlg::AlertTestStatusWatchFunc"), std::string::npos);
  EXPECT_NE(GuiLog().find("getAlertTestStatus success"), std::string::npos);

  // To 1 on without an address is not usable; with To 2 and To 3 usable the second item is
  // To 3.
  g_bmcAltMailRec.to[0][0] = '\0';
  g_bmcAltMailRec.toValid[1] = 0;
  std::strcpy(g_bmcAltMailRec.to[1], "two@example.com");
  g_bmcAltMailRec.toValid[2] = 0;
  std::strcpy(g_bmcAltMailRec.to[2], "three@example.com");
  // Shows the page again from the records just changed in memory; 0 in toValid means that the
  // receiver is on.
  page.send_message(WM_PAGE_SHOW);
  ASSERT_EQ(page.combo_count(7925), 2);
  page.combo_select(7925, 1);
  machine().clear_journal();
  TestOutcome second;
  CloseTestWhenDone(second);
  Apply(dlg);
  ASSERT_TRUE(second.finished);
  ASSERT_FALSE(Sent(0xF8, 0x52).empty());
  // The second item is To 3, so bit 2 is expected. 0x02 would mean that the list position had been
  // used as the receiver number.
  EXPECT_EQ(Sent(0xF8, 0x52)[0], std::vector<uint8_t>{0x04});
}

// Authentication that is on, with a user name but no password, counts as incomplete even though
// receiver and server are set.
TEST_F(AlertPagesTest, IncompleteMailSettingsRefuseTheTestAndGreyExecute) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlertTest& page = dlg.m_CSmtpAlertTest;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 124));
  ASSERT_TRUE(dlg.is_enabled(IDC_APPLY));
  g_bmcAltSmtpRec.auth = 0;
  std::strcpy(g_bmcAltSmtpRec.user, "mailer");
  g_bmcAltSmtpRec.password[0] = '\0';
  boxes.expect(
      "Cannot execute Alert Test.\nIt is necessary to set the alert receiver and SMTP Server.");
  // Showing the page is enough to raise the box, which is why it was queued first; the page and
  // the Execute button are then disabled.
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
  EXPECT_FALSE(page.is_enabled(7925));
  EXPECT_FALSE(page.is_enabled(7026));
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

TEST_F(AlertPagesTest, SnmpTestNeedsAReceiverShowsNoCommunityAndReportsNoResponse) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSnmpAlertTest& page = dlg.m_CSnmpAlertTest;
  // Queued before Load, because selecting the node already shows the page and raises the refusal.
  boxes.expect(
      "Cannot execute Alert Test.\nIt is necessary to set the alert receiver and Community Name.");
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 126));
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY)) << "no receiver is on";

  g_bmcAltSnmpRec.dstValid[1] = 0;
  std::strcpy(g_bmcAltSnmpRec.dst[1], "198.51.100.30");
  std::strcpy(g_bmcAltSnmpRec.community, "hidden-ring");
  // The refusal disabled the page and the button, so both are enabled by hand before the page is
  // shown with a usable receiver.
  page.send_message(WM_PAGE_ENABLE, 1);
  dlg.enable(IDC_APPLY, true);
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.combo_text(7002, 0), "198.51.100.30");
  EXPECT_EQ(page.get_text(7035), "server01");
  // The page must not reveal the community, though it needs one for the test to run.
  EXPECT_EQ(page.get_text(7038).find("hidden-ring"), std::string::npos);
  EXPECT_EQ(page.get_text(7040), "One Alert Receiver");

  // Scripts the polls for receiver 2, whose byte is 0x02 plus 0x40: the first answer, 0xFF, means
  // still running, and the second, 0x03, ends the test as not answered.
  machine().script(sim::Target::Bmc, {0x04, 0x16, {0x02, 0x42}},
                   {sim::Answer::reply({0xFF}), sim::Answer::reply({0x03})});
  machine().clear_journal();
  TestOutcome outcome;
  CloseTestWhenDone(outcome);
  Apply(dlg);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.text, kNotSent);
  EXPECT_EQ(Sent(0x10, 0x16).front(), (std::vector<uint8_t>{0x02, 0x02, 0x82}));
  EXPECT_NE(GuiLog().find("getAlertTestStatus no response"), std::string::npos);
}

// Opens the status dialog directly, without a page, for the two ways of failing that do not depend
// on a receiver's answer.
TEST_F(AlertPagesTest, StatusDialogReportsAFailedStartAndGivesUpOnAnEndlessTest) {
  testing_support::MessageBoxResponder boxes;
  // Receiver 2 of a mail test is sent as bit 0x02. Ten refusals are queued so that repeated
  // attempts fail as well.
  machine().script(sim::Target::Bmc, {0x3E, 0x52, {0x02}},
                   std::vector<sim::Answer>(10, sim::Answer::completion(0xCC)));
  TestOutcome failed;
  CloseTestWhenDone(failed);
  CAlertTestStatusDlg(nullptr, ALERT_TEST_MAIL, 2).DoModal();
  ASSERT_TRUE(failed.finished);
  EXPECT_EQ(failed.text, kNotSent);
  EXPECT_NE(GuiLog().find("send error"), std::string::npos);

  // Holds more "running" answers than the dialog may poll, so its own limit ends the test and not
  // the end of the script.
  std::vector<sim::Answer> running(kAlertTestMaxPolls + 5, sim::Answer::reply({0xFF}));
  machine().script(sim::Target::Bmc, {0x04, 0x16, {0x02, 0x41}}, running);
  TestOutcome endless;
  CloseTestWhenDone(endless);
  CAlertTestStatusDlg(nullptr, ALERT_TEST_SNMP, 1).DoModal();
  ASSERT_TRUE(endless.finished);
  EXPECT_EQ(endless.text, kNotSent);
  // The total covers all sleeps of this test, the first dialog's included, so it is a lower bound
  // and not an exact sum.
  EXPECT_GE(clock.slept_ms_total(), int64_t{kAlertTestMaxPolls} * kAlertTestPollMs);
  EXPECT_NE(GuiLog().find("getAlertTestStatus timeout"), std::string::npos);
}

// Tab scrolls a focused control below the visible band into view, and from the level list
// back to the top.
TEST_F(AlertPagesTest, TabKeepsTheFocusedControlOfATallPageInView) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
  // Keyboard focus in Qt needs a visible, active window; without these two calls the focus checks
  // below could not hold.
  dlg.show_window(true);
  dlg.window()->activateWindow();
  ScrollInfo info;

  page.set_focus(7062);
  ASSERT_EQ(page.focus_id(), 7062);
  // Makes sure that the field really starts below the visible band, or the scrolling checked next
  // would prove nothing.
  ASSERT_GT(page.control_rect(7062).top(), 350);
  QTest::keyClick(page.control(7062), Qt::Key_Tab);
  page.get_scroll_info(info);
  EXPECT_GT(info.pos, 0);
  EXPECT_LE(page.control_rect(7062).top(), 350);

  page.set_focus(7071);
  ASSERT_EQ(page.focus_id(), 7071);
  QTest::keyClick(page.control(7071), Qt::Key_Tab);
  page.get_scroll_info(info);
  EXPECT_EQ(info.pos, 0);

  CSnmpAlert& snmp = dlg.m_CSnmpAlert;
  QTreeWidgetItem* item = FindNode(dlg, 125);
  ASSERT_NE(item, nullptr);
  dlg.tree_select(IDC_SETTINGS_TREE, item);
  snmp.set_focus(7379);
  ASSERT_EQ(snmp.focus_id(), 7379);
  // Taken before the key press, since control positions move with the scrolled page.
  const int top = snmp.control_rect(7379).top();
  ASSERT_GT(top, 350);
  QTest::keyClick(snmp.control(7379), Qt::Key_Tab);
  EXPECT_EQ(snmp.control_rect(7379).top(), top - kScrollStep) << "one page down";
}

// Scrolling the long mail page past "Date Formats" moves the page and leaves the date format
// as it was; the list takes the wheel only once the user has picked it.
TEST_F(AlertPagesTest, TheWheelOverAnUnpickedDropDownScrollsThePage) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
  CSmtpAlert& page = dlg.m_CSmtpAlert;
  const int format = page.combo_selection(7912);
  ASSERT_GE(format, 0);
  // Leaves room for one more entry, so that a wheel step in the list can be seen at the end.
  ASSERT_LT(format + 1, page.combo_count(7912));
  QWidget* list = page.control(7912);
  auto turn = [&] {
    // One notch towards the user is -120. The event goes to the list itself, as it would with the
    // pointer over it.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
  };
  const int top = page.control_rect(7912).top();
  turn();
  EXPECT_EQ(page.combo_selection(7912), format);
  EXPECT_EQ(page.control_rect(7912).top(), top - kScrollStep);

  page.set_focus(7912);
  turn();
  EXPECT_EQ(page.combo_selection(7912), format + 1);
  // Still one step from the start: the second turn was used up by the list and did not scroll the
  // page as well.
  EXPECT_EQ(page.control_rect(7912).top(), top - kScrollStep);
}

// Reviewers look at these pictures: the build keeps them in its artifacts folder.
TEST_F(AlertPagesTest, ScreenshotsInEnglishAndJapanese) {
  std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    // Set before the dialog is constructed, because the templates and texts are taken in the
    // language current at that time.
    UseLanguage(language);
    const std::string suffix = language == platform::resources::Language::Japanese ? "-ja" : "-en";
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, 123));
    const std::string folder = std::string(HALWICK_ARTIFACT_DIR) + "/";
    ASSERT_TRUE(save_dialog_png(dlg, folder + "mail-alert" + suffix + ".png"));
    // Pages down from the top to bring the policy grid into the picture.
    for (int i = 0; i < 3; ++i) dlg.m_CSmtpAlert.send_message(WM_VSCROLL, SB_PAGEDOWN, 0);
    ASSERT_TRUE(save_dialog_png(dlg, folder + "mail-alert-grid" + suffix + ".png"));
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 125));
    ASSERT_TRUE(save_dialog_png(dlg, folder + "snmp-alert" + suffix + ".png"));
    for (int i = 0; i < 2; ++i) dlg.m_CSnmpAlert.send_message(WM_VSCROLL, SB_PAGEDOWN, 0);
    ASSERT_TRUE(save_dialog_png(dlg, folder + "snmp-alert-grid" + suffix + ".png"));
    dlg.tree_select(IDC_SETTINGS_TREE, FindNode(dlg, 124));
    ASSERT_TRUE(save_dialog_png(dlg, folder + "mail-alert-test" + suffix + ".png"));
  }
}

// The profile is also used as the test's name, so it may hold letters, digits and underscores
// only.
struct GroupCase {
  const char* profile;
  bool mailShown;
  const char* snmpText;
};

class AlertGroupPageTest : public AlertPagesTest,
                           public ::testing::WithParamInterface<GroupCase> {};

TEST_P(AlertGroupPageTest, ShowsTheDescriptionsOfTheMachinesAlerts) {
  testing_support::MessageBoxResponder boxes;
  Start(GetParam().profile);
  CHalwickDlg dlg;
  // Created without selecting a node: the texts of the alert group page must be in place as soon
  // as the dialog exists.
  dlg.create(nullptr);
  CAlert& page = dlg.m_CAlert;
  EXPECT_EQ(page.is_shown(7917), GetParam().mailShown);
  EXPECT_EQ(page.is_shown(7918), GetParam().mailShown);
  if (!GetParam().mailShown) {
    // Without the mail texts the SNMP label moves up to take their place at the top of the page.
    EXPECT_EQ(page.control_rect(7919).top(), 30);
  }
  EXPECT_EQ(page.get_text(7920), GetParam().snmpText);
}

const char* const kSnmpLong =
    "The display and the edit of the alert setting according to SNMP from BMC are done. It "
    "alerts the set address of a pseudo event.";
// The nopilot3 machine has no SNMP test node in its tree, so its description stops before the
// sentence about the pseudo event.
INSTANTIATE_TEST_SUITE_P(
    Machines, AlertGroupPageTest,
    ::testing::Values(GroupCase{"standard", true, kSnmpLong},
                      GroupCase{"highend", false, kSnmpLong},
                      GroupCase{"nopilot3", false,
                                "The display and the edit of the alert setting according to SNMP "
                                "from BMC are done."}),
    [](const ::testing::TestParamInfo<GroupCase>& info) {
      return std::string(info.param.profile);
    });

}  // namespace
}  // namespace gui_testing
