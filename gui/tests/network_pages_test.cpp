// The network pages from the tree to the simulated BMC and back: load, edit, validate,
// confirm, store; and the workers' table for the data sets of other pages.
#include <QAbstractButton>
#include <cstring>
#include <sstream>

#include "common/message_list.h"
#include "common/validate_network.h"
#include "gui/config_workers.h"
#include "gui/desktop_facts.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "sim/state_store.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirmNetwork =
    "If the network property configuration is changed, the connection to the BMC may be cut "
    "off.\nIn addition, the change of the BMC Setting takes a few minutes.\nAre you sure you "
    "want to execute?";
const char* const kCompleted = "Set of configurations has been completed.";

class NetworkPagesTest : public PageTest {
 protected:
  // A member of the network document that the simulated BMC holds, by dotted path below
  // NETWORKCONFIG, as JSON text.
  std::string Held(const std::string& path) { return HeldIn(2, "NETWORKCONFIG", path); }
};

// Follows the values through the whole path: the load fills the global record, the page shows it,
// Apply stores the edits in the record, and the set worker sends it to the simulated BMC, whose
// document is read at the end.
TEST_F(NetworkPagesTest, PropertyPageLoadsFromTheBmcAndAppliesEditedValuesAfterConfirmation) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  CNetworkProperty& page = dlg.m_CNetworkProperty;

  Select(dlg, 112);
  ASSERT_EQ(dlg.LastGetResult(), 0);
  EXPECT_EQ(page.get_text(5020), "00:00:5E:00:53:01");
  EXPECT_EQ(page.get_text(5048), "bmc-standard");
  EXPECT_EQ(page.get_text(5095), "Management LAN");
  EXPECT_EQ(page.get_radio(5034), 0);
  EXPECT_EQ(page.combo_count(5031), 6);
  EXPECT_EQ(page.combo_selection(5031), 0);
  EXPECT_FALSE(page.is_enabled(5037)) << "addresses are the DHCP server's while DHCP is on";
  EXPECT_EQ(page.combo_selection(5027), 36);
  EXPECT_EQ(page.get_text(5003), "2001:db8::10");
  EXPECT_TRUE(page.is_enabled(5013)) << "dynamic IPv6 shows the global address";
  EXPECT_FALSE(page.is_enabled(5003));

  // DHCP is switched off before the addresses are typed, because while it is on the store ignores
  // these edits and keeps the addresses of the record.
  Click(page, 5035);
  EXPECT_EQ(page.get_radio(5043), 1) << "dynamic DNS is forced off without DHCP";
  EXPECT_FALSE(page.is_enabled(5043));
  EXPECT_TRUE(page.is_enabled(5037));
  page.set_text(5037, "198.51.100.7");
  page.set_text(5039, "255.255.0.0");
  page.set_text(5041, "");
  page.set_text(5048, "renamed");
  page.combo_select(5031, 2);
  // Chooses the deny filter, whose address list is then typed into 5019.
  Click(page, 5023);
  page.set_text(5019, "198.51.100.*");
  // Switches time synchronisation on, which is what makes NTP.VALID true below; the server,
  // interval and zone follow.
  Click(page, 5024);
  page.set_text(5018, "198.51.100.123");
  page.combo_select(5026, 2);
  page.combo_select(5027, 114);

  // The boxes are queued before the click, because they open and must be answered while the
  // message is still being handled.
  boxes.expect(kConfirmNetwork, IDOK).expect(kCompleted);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);

  // Held returns JSON text, so strings are compared with their quotes, while booleans and numbers
  // stand bare.
  EXPECT_EQ(Held("NETWORK.BASIC.DHCP"), "false");
  EXPECT_EQ(Held("NETWORK.BASIC.IPADDR"), "\"198.51.100.7\"");
  EXPECT_EQ(Held("NETWORK.BASIC.SUBNETMASK"), "\"255.255.0.0\"");
  EXPECT_EQ(Held("NETWORK.BASIC.GATEWAYADDR"), "\"0.0.0.0\"") << "an empty gateway";
  EXPECT_EQ(Held("NETWORK.BASIC.DDNS"), "false");
  EXPECT_EQ(Held("NETWORK.BASIC.HOSTNAME"), "\"renamed\"");
  EXPECT_EQ(Held("NETWORK.BASIC.CONTYPE"), "\"100MFULL\"");
  EXPECT_EQ(Held("NETWORK.ADDRFILTER.TYPE"), "\"DENY\"");
  EXPECT_EQ(Held("NETWORK.ADDRFILTER.ADDRLIST"), "\"198.51.100.*\"");
  EXPECT_EQ(Held("NETWORK.TIME.NTP.VALID"), "true");
  EXPECT_EQ(Held("NETWORK.TIME.NTP.NTPADDR"), "\"198.51.100.123\"");
  EXPECT_EQ(Held("NETWORK.TIME.NTP.INTERVAL"), "\"WEEK\"");
  EXPECT_EQ(Held("NETWORK.TIME.NTP.TIMEZONE"), "\"Tokyo\"");
  EXPECT_EQ(Held("NETWORK.IPV6.STATICADDR"), "\"2001:db8::10\"") << "dynamic IPv6 keeps it";
}

TEST_F(NetworkPagesTest, WithDhcpOnStoringKeepsTheRecordsAddressesAndCancelSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkProperty& page = dlg.m_CNetworkProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));

  page.set_text(5037, "203.0.113.9");  // disabled edit: not the page's value while DHCP is on
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  // The store succeeds but takes the address from the record, so the text typed into the disabled
  // edit is dropped.
  EXPECT_STREQ(g_bmcNetPropRec.ip, "192.0.2.10");
  EXPECT_EQ(g_bmcNetPropRec.dhcpOff, 0u);

  // The load has already talked to the BMC. With the journal cleared, an empty one after Cancel
  // means that Apply sent nothing.
  machine().clear_journal();
  boxes.expect(kConfirmNetwork, IDCANCEL);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  EXPECT_TRUE(machine().journal().empty());

  // The supported connection types are offered up to the first empty one; on a shared BMC
  // LAN the type is read-only text and Default keeps its index.
  const char* labels[] = {"Auto", "1Gbps Full Duplex", "100Mbps Full Duplex"};
  for (size_t i = 0; i < std::size(labels); ++i) {
    std::strcpy(g_bmcNetPropRec.linkTypes[i].label, labels[i]);
  }
  // The empty fourth label ends the list. Without it, entries left from the load, which offered
  // six, would still be shown after these three.
  g_bmcNetPropRec.linkTypes[std::size(labels)].label[0] = '\0';
  // Index 2 differs from 0, the choice Default makes on an unshared LAN, so the two outcomes can
  // be told apart.
  g_bmcNetPropRec.linkTypeIndex = 2;
  // Showing the page again redraws it from the record without a new load, so values changed by
  // hand in the record are not overwritten.
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.combo_count(5031), 3);
  EXPECT_EQ(page.combo_selection(5031), 2);
  EXPECT_TRUE(page.is_shown(5031));
  EXPECT_FALSE(page.is_shown(5096));
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.combo_selection(5031), 0);

  // With the shared LAN the combo is hidden but keeps its selection, and the text in 5096 is the
  // label of that same entry.
  g_bmcNetPropRec.sharedLan = 1;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.get_text(5095), "Shared BMC LAN");
  EXPECT_FALSE(page.is_shown(5031));
  EXPECT_TRUE(page.is_shown(5096));
  EXPECT_EQ(page.get_text(5096), "100Mbps Full Duplex");
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.combo_selection(5031), 2);
}

TEST_F(NetworkPagesTest, ABmcWithoutAnIPv6DnsServerLosesTheRowOnceAndTheGroupsBelowCloseUp) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkProperty& page = dlg.m_CNetworkProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));
  // The positions are noted before the row goes, since the later checks compare against the first
  // layout.
  const QRect box = page.control_rect(5017);
  const QRect access = page.control_rect(5051);
  ASSERT_TRUE(page.is_shown(5100));

  // A mode of 1 makes the page take the row away at the next show. The address is put in the
  // record to see whether a store touches it.
  g_bmcNetIPv6PropRec.dnsMode = 1;
  std::strcpy(g_bmcNetIPv6PropRec.dns, "2001:db8::99");
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(5100));
  EXPECT_EQ(page.control_rect(5017).height(), box.height() - 30);
  // QRect::bottom() is top + height - 1, so the + 1 gives the first free pixel and the 10 is the
  // gap. A box at 100 with height 120 ends at 219, and the next group starts at 230.
  EXPECT_EQ(page.control_rect(5051).top(), page.control_rect(5017).bottom() + 1 + 10);
  EXPECT_LT(page.control_rect(5051).top(), access.top());
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_STREQ(g_bmcNetIPv6PropRec.dns, "2001:db8::99") << "the hidden row never stores";

  g_bmcNetIPv6PropRec.dnsMode = 0;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(5100)) << "removed for the rest of the run";
  // The height must drop once only: a box of 200 stays at 170 after the second show, neither
  // shrinking to 140 nor growing back.
  EXPECT_EQ(page.control_rect(5017).height(), box.height() - 30);
}

TEST_F(NetworkPagesTest, AValidationFailureShowsTheValidatorsMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkProperty& page = dlg.m_CNetworkProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));

  // What the validators say of a bad IPv4 address and a bad IPv6 prefix, together.
  BmcNetPropRec net = g_bmcNetPropRec;
  // Both records are copied, so the bad values go to the validators while the globals behind the
  // page stay as loaded.
  BmcNetIPv6PropRec v6 = g_bmcNetIPv6PropRec;
  net.dhcpOff = 1;
  std::strcpy(net.ip, "300.1.1.1");
  // In these records 0 means on, so this switches IPv6 on; the next line makes it static, which
  // brings the prefix into the check.
  v6.valid = 0;
  v6.staticConfig = 1;
  // Copies three bytes, the two digits and the terminating null.
  std::memcpy(v6.prefix, "99", 3);
  MessageList expected = nullptr;
  // The single | runs all three validators, and they add to the same list. With || the first
  // failure would end the expression and the IPv6 message would be missing.
  ASSERT_EQ(check_NetworkPropertyInput(net, &expected) |
                check_AccessLimitationInput(net, &expected) | check_NetworkIPv6Input(v6, &expected),
            1);
  const std::string text = expected;
  free_MessageList(&expected);
  ASSERT_NE(text.find('\n'), std::string::npos) << "both validators speak: " << text;

  // From here the page is brought to the same state as the copies: DHCP off with the bad address,
  // then IPv6 on, static, with prefix 99.
  Click(page, 5035);
  page.set_text(5037, "300.1.1.1");
  Click(page, 5001);
  Click(page, 5007);
  page.set_text(5004, "99");

  machine().clear_journal();
  boxes.expect(text);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u) << "no confirmation after a refused store";
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  // The page itself reports the refusal and owns the box, whereas the confirmation question
  // belongs to the dialog.
  EXPECT_EQ(boxes.boxes()[0].owner, &page);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_STREQ(g_bmcNetPropRec.ip, "300.1.1.1") << "the record keeps what was stored";
}

TEST_F(NetworkPagesTest, HttpIsEnabledOnlyTogetherWithHttps) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkService& page = dlg.m_CNetworkService;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 113));
  // Packs four facts into one string: the HTTPS radio, the HTTP radio, then whether the HTTPS and
  // HTTP ports can be edited. Radio 0 is on, so "01E-" means HTTPS on, HTTP off, and just the
  // HTTPS port open.
  auto state = [&] {
    return std::to_string(page.get_radio(5069)) + std::to_string(page.get_radio(5064)) +
           (page.is_enabled(5072) ? "E" : "-") + (page.is_enabled(5067) ? "E" : "-");
  };
  EXPECT_EQ(state(), "00EE");
  EXPECT_EQ(page.get_text(5072), "443");

  // A record with HTTP on and HTTPS off shows both off.
  g_bmcNetSrvcRec.httpsValid = 1;
  g_bmcNetSrvcRec.httpValid = 0;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(state(), "11--");

  Click(page, 5064);  // HTTP on brings HTTPS on
  EXPECT_EQ(state(), "00EE");
  Click(page, 5070);  // HTTPS off takes HTTP off
  EXPECT_EQ(state(), "11--");
  Click(page, 5069);  // HTTPS on alone leaves HTTP off
  EXPECT_EQ(state(), "01E-");

  // SSH is switched off first, so that the checks after Default show it coming back on with its
  // port editable.
  Click(page, 5076);
  EXPECT_FALSE(page.is_enabled(5078));
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(state(), "00EE");
  EXPECT_EQ(page.get_radio(5075), 0);
  EXPECT_TRUE(page.is_enabled(5078));
  EXPECT_EQ(page.get_text(5067) + " " + page.get_text(5072) + " " + page.get_text(5078),
            "80 443 22");
}

TEST_F(NetworkPagesTest, ServicePageAppliesPortsAndSwitchesToTheBmc) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkService& page = dlg.m_CNetworkService;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 113));

  page.set_text(5067, "8080");
  // Switches SSH off in the same Apply as the HTTP port change, so that its port can be seen to
  // survive.
  Click(page, 5076);
  boxes.expect(kConfirmNetwork, IDOK).expect(kCompleted);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  EXPECT_EQ(Held("SERVICE.HTTP.PORT"), "8080");
  EXPECT_EQ(Held("SERVICE.HTTP.VALID"), "true");
  EXPECT_EQ(Held("SERVICE.SSH.VALID"), "false");
  EXPECT_EQ(Held("SERVICE.SSH.PORT"), "22") << "a disabled service keeps its port";

  // The same port twice is refused with the validator's words, and nothing is sent.
  page.set_text(5072, "8080");
  // The record already has 8080 as the HTTP port from the Apply above. Only the HTTPS port is
  // changed in the copy to give the validator the same pair as the page.
  BmcNetSrvcRec rec = g_bmcNetSrvcRec;
  std::strcpy(rec.https, "8080");
  MessageList expected = nullptr;
  ASSERT_EQ(check_NetworkServiceInput(rec, &expected), 1);
  boxes.expect(expected);
  free_MessageList(&expected);
  machine().clear_journal();
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  EXPECT_TRUE(machine().journal().empty());
}

TEST_F(NetworkPagesTest, OnABladeTheIPv6GroupIsLeftAloneAndTheConnectionTypeIsReadOnly) {
  // The machine is switched first, then detected again and its BMC configuration initialised, all
  // before the dialog exists, since the page is arranged for the machine found.
  Become("blade");
  getTargetMachine();
  ASSERT_EQ(initializeBmcConfig(), 0);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkProperty& page = dlg.m_CNetworkProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));
  EXPECT_FALSE(page.is_enabled(5001));
  EXPECT_FALSE(page.is_enabled(5003));
  EXPECT_FALSE(page.is_shown(5031));
  EXPECT_TRUE(page.is_shown(5096));

  // The IPv6 validator does not run, and Default keeps the IPv6 controls as they are.
  page.set_radio(5001, 0);
  // Sets IPv6 on and static with prefix 99, which the validator refuses on the standard machine.
  // The 0 from the store shows that it was not asked.
  page.set_radio(5006, 1);
  page.set_text(5004, "99");
  EXPECT_EQ(page.send_message(WM_PAGE_STORE), 0);
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_text(5004), "99");
  // Default still works on the IPv4 part and puts its own address there, so the kept 99 is not the
  // sign of a message that did nothing.
  EXPECT_EQ(page.get_text(5037), "192.168.1.1");
}

// Data sets whose library is not there fail to load; the monitoring pages without the
// watchdog driver load as 3 and leave their records alone.
TEST_F(NetworkPagesTest, WorkersAnswerByDataSet) {
  EXPECT_EQ(GetConfigFunc(PK_NET_SERVICE), 0);
  EXPECT_EQ(GetConfigFunc(PK_NET_PROP), 0);
  for (int kind : {PK_NONE}) {
    EXPECT_EQ(GetConfigFunc(kind), -1) << kind;
  }
  // The eco information has nothing to apply, so writing this data set is answered with -1.
  EXPECT_EQ(SetConfigFunc(PK_ECO_INFO), -1);

  machine().fail_open("WDTDEV");
  // An unusual value serves as a marker: if loading without the driver wrote to the record, the 77
  // would be lost.
  g_wdtMonitorSetting.timeout = 77;
  EXPECT_EQ(GetConfigFunc(PK_WDT), 3);
  EXPECT_EQ(GetConfigFunc(PK_SHUTDOWN), 3);
  EXPECT_EQ(g_wdtMonitorSetting.timeout, 77u);
}

// ---- Machines with a master and a standby management LAN ----

const char* const kConfirmApply = "Apply Configuration?";

class DualLanPagesTest : public PageTest {
 protected:
  void SetUp() override {
    // Calls the SetUp of ProgramTest directly, passing over that of PageTest, so that the machine
    // is chosen by StartOn here.
    ProgramTest::SetUp();
    StartOn("highend");
  }
  // A member of the master's (2) or the standby's (81) network document.
  std::string Held(int kind, const std::string& path) {
    return HeldIn(kind, "NETWORKCONFIG", path);
  }
};

TEST_F(DualLanPagesTest, MasterPageShowsItsSideAndAppliesItAfterConfirmation) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkPropertyMaster& page = dlg.m_CNetworkPropertyMaster;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1012));
  ASSERT_EQ(dlg.CurrentPage(), &page);
  EXPECT_EQ(page.get_text(11007), "00:00:5E:00:53:03");
  EXPECT_EQ(page.get_text(11013), "192.0.2.30");
  EXPECT_EQ(page.get_text(11025), "bmc-master");
  EXPECT_EQ(page.get_text(11029), "6f1c2a52-8d3e-4b7a-9c10-5e0053000003");
  EXPECT_EQ(page.get_text(11031), "bmc-master-client");
  // Radio 1 means DHCP off, which is why the addresses can be edited and dynamic DNS cannot.
  EXPECT_EQ(page.get_radio(11009), 1);
  EXPECT_TRUE(page.is_enabled(11013)) << "static addresses are edited";
  EXPECT_FALSE(page.is_enabled(11020)) << "dynamic DNS goes with DHCP";
  EXPECT_EQ(page.get_radio(11034), 1);
  EXPECT_TRUE(page.is_enabled(11039));

  // The page is taller than the page area; at the bottom of its range the last note shows.
  const int top = page.control_rect(11002).top();
  page.send_message(WM_VSCROLL, SB_BOTTOM, 0);
  // The note must lie wholly inside the visible area, below its top edge and not past its bottom,
  // so the scroll range is neither too long nor too short.
  EXPECT_GT(page.control_rect(11041).top(), 0);
  EXPECT_LE(page.control_rect(11041).bottom(), page.client_rect().bottom());
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.control_rect(11002).top(), top) << "showing starts at the top";

  page.set_text(11013, "198.51.100.30");
  page.set_text(11018, "");
  page.set_text(11025, "renamed-master");
  // Switches the filter from allow to deny. The list stays editable with either, and is disabled
  // when the filter is off.
  Click(page, 11036);
  page.set_text(11039, "198.51.100.*");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);

  EXPECT_EQ(Held(2, "NETWORK.BASIC.IPADDR"), "\"198.51.100.30\"");
  EXPECT_EQ(Held(2, "NETWORK.BASIC.GATEWAYADDR"), "\"0.0.0.0\"") << "an empty gateway";
  EXPECT_EQ(Held(2, "NETWORK.BASIC.HOSTNAME"), "\"renamed-master\"");
  EXPECT_EQ(Held(2, "NETWORK.ADDRFILTER.TYPE"), "\"DENY\"");
  EXPECT_EQ(Held(2, "NETWORK.ADDRFILTER.ADDRLIST"), "\"198.51.100.*\"");
  // The page shows this text read-only, but the document is sent with it, so it must come back
  // unchanged.
  EXPECT_EQ(Held(2, "NETWORK.BASIC.GUID"), "\"6f1c2a52-8d3e-4b7a-9c10-5e0053000003\"");
  EXPECT_EQ(Held(81, "NETWORK.BASIC.IPADDR"), "<no document>") << "the standby side untouched";
}

TEST_F(DualLanPagesTest, StandbyPageLoadsAndWritesTheStandbySideOnly) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkPropertyStandby& page = dlg.m_CNetworkPropertyStandby;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1013));
  ASSERT_EQ(dlg.CurrentPage(), &page);
  EXPECT_EQ(page.get_text(11053), "192.0.2.31");
  EXPECT_EQ(page.get_text(11060), "bmc-standby-client");

  Click(page, 11049);
  EXPECT_FALSE(page.is_enabled(11053)) << "DHCP gives the addresses";
  page.set_text(11053, "203.0.113.1");  // not the page's value while DHCP is on
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Held(81, "NETWORK.BASIC.DHCP"), "true");
  EXPECT_EQ(Held(81, "NETWORK.BASIC.IPADDR"), "\"192.0.2.31\"");
  // The document holds more than the page shows. Those fields travel through the record untouched,
  // and a store that cleared them would lose the host name and the filter.
  EXPECT_EQ(Held(81, "NETWORK.BASIC.HOSTNAME"), "\"bmc-standby\"") << "fields it does not show";
  EXPECT_EQ(Held(81, "NETWORK.ADDRFILTER.ADDRLIST"), "\"192.0.2.0/24\"");
  EXPECT_EQ(Held(2, "NETWORK.BASIC.IPADDR"), "<no document>");

  // The master node reloads the shared record from the master's side.
  Select(dlg, 1012);
  // Both pages work on the one global record. If selecting the master node did not load again, the
  // next Apply there could send standby values to the master.
  EXPECT_EQ(dlg.m_CNetworkPropertyMaster.get_text(11013), "192.0.2.30");
  EXPECT_STREQ(g_bmcNetPropRec.dhcpClientId, "bmc-master-client");
}

// This machine reports partition 2: its defaults are the second partition's addresses.
TEST_F(DualLanPagesTest, DefaultsProposeThePartitionsAddressesAndKeepTheReadOnlyTexts) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkPropertyMaster& master = dlg.m_CNetworkPropertyMaster;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1012));
  // This field decides what Default does with DHCP: 1 gives radio 1, off, and 0 gives radio 0, on,
  // as on the standby page below. It is set after the load, which fills the same record.
  g_bmcNetPropRec.ipv4DhcpDefaultOff = 1;
  master.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(master.get_text(11013), "192.168.1.120");
  EXPECT_EQ(master.get_text(11016) + " " + master.get_text(11018) + " " + master.get_text(11023),
            "255.255.255.0 0.0.0.0 0.0.0.0");
  EXPECT_EQ(master.get_radio(11009), 1);
  // Default switches the filter off, and the address list is disabled with it.
  EXPECT_EQ(master.get_radio(11034), 0);
  EXPECT_FALSE(master.is_enabled(11039));
  EXPECT_EQ(master.get_text(11029), "6f1c2a52-8d3e-4b7a-9c10-5e0053000003");
  EXPECT_EQ(master.get_text(11031), "bmc-master-client");

  Select(dlg, 1013);
  CNetworkPropertyStandby& standby = dlg.m_CNetworkPropertyStandby;
  g_bmcNetPropRec.ipv4DhcpDefaultOff = 0;
  standby.send_message(WM_PAGE_DEFAULT);
  // On the same partition the standby side gets the address next to the master's, 121 after 120,
  // so the two defaults do not collide.
  EXPECT_EQ(standby.get_text(11053), "192.168.1.121");
  EXPECT_EQ(standby.get_radio(11049), 0);
  EXPECT_FALSE(standby.is_enabled(11053));
  EXPECT_EQ(standby.get_text(11060), "bmc-standby-client");
}

TEST_F(DualLanPagesTest, AValidationFailureOnTheMasterPageSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkPropertyMaster& page = dlg.m_CNetworkPropertyMaster;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 1012));

  BmcNetPropRec net = g_bmcNetPropRec;
  std::strcpy(net.ip, "300.1.1.1");
  // An active filter with an empty list is what the access check refuses. The page was loaded with
  // the filter already at 1, so there it is enough to empty the edit.
  net.filterType = 1;
  net.addrList[0] = '\0';
  MessageList expected = nullptr;
  // Again a single |, so that the second check runs and adds its message even though the first has
  // already failed.
  ASSERT_EQ(
      check_NetworkPropertyInput(net, &expected) | check_AccessLimitationInput(net, &expected), 1);
  const std::string text = expected;
  free_MessageList(&expected);
  ASSERT_NE(text.find('\n'), std::string::npos) << "both validators speak: " << text;

  page.set_text(11013, "300.1.1.1");
  page.set_text(11039, "");
  machine().clear_journal();
  boxes.expect(text);
  Apply(dlg);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_TRUE(machine().journal().empty());
}

// ---- Machines without the pilot device ----

class NoPilotNetworkPageTest : public PageTest {
 protected:
  // Prepares the program but starts no machine yet, because the LAN parameter has to be written
  // before StartOn.
  void SetUp() override { ProgramTest::SetUp(); }
  // The BMC's network is on unless the LAN parameter that reports it says otherwise.
  void StartWithNetwork(bool on) {
    // Stored before the start, so the simulated BMC already answers with it when the page loads.
    // Without it the network counts as switched off.
    if (on) sim::StateStore("nopilot3").set_bytes("lan.1.51", {0});
    StartOn("nopilot3");
  }
  // A parameter that is not held gives an empty vector, so a comparison with expected bytes fails
  // plainly instead of reading a missing value.
  static std::vector<uint8_t> Lan(int parameter) {
    return sim::StateStore("nopilot3")
        .bytes("lan.1." + std::to_string(parameter))
        .value_or(std::vector<uint8_t>{});
  }
};

TEST_F(NoPilotNetworkPageTest, ShowsTheLanParametersValidatesAndWritesThemBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithNetwork(true));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkPropertyNoPilotDevice& page = dlg.m_CNetworkPropertyNoPilotDevice;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));
  ASSERT_EQ(dlg.CurrentPage(), &page);
  EXPECT_EQ(page.get_text(12503), "Enable");
  EXPECT_EQ(page.get_radio(12505), 1);
  EXPECT_EQ(page.get_text(12509), "192.168.0.101");
  EXPECT_TRUE(page.is_enabled(12509));

  // A bad address is refused with the validator's words, before anything is sent.
  BmcNetPropRec net = g_bmcNetPropRec;
  std::strcpy(net.ip, "300.1.1.1");
  MessageList expected = nullptr;
  // These machines have a validator of their own, so the expected words must come from it and not
  // from check_NetworkPropertyInput.
  ASSERT_EQ(check_NetworkPropertyNoPilotDeviceInput(net, &expected), 1);
  page.set_text(12509, "300.1.1.1");
  // Cleared just before Apply, so the empty journal below shows that the refusal came before any
  // request.
  machine().clear_journal();
  boxes.expect(expected);
  free_MessageList(&expected);
  Apply(dlg);
  EXPECT_TRUE(machine().journal().empty());

  page.set_text(12509, "198.51.100.20");
  page.set_text(12514, "");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(Lan(3), (std::vector<uint8_t>{198, 51, 100, 20}));
  EXPECT_EQ(Lan(12), (std::vector<uint8_t>{0, 0, 0, 0})) << "an empty gateway";

  // With DHCP the addresses stay as they were, whatever the disabled edits hold.
  Click(page, 12505);
  EXPECT_FALSE(page.is_enabled(12509));
  page.set_text(12509, "203.0.113.5");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  // Parameter 4 is the address source, and 2 there means DHCP. The address in parameter 3 stays at
  // the value of the Apply before.
  EXPECT_EQ(Lan(4), (std::vector<uint8_t>{2}));
  EXPECT_EQ(Lan(3), (std::vector<uint8_t>{198, 51, 100, 20}));

  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_radio(12505), 0) << "DHCP on, whatever the BMC's own default";
  EXPECT_EQ(page.get_text(12509), "192.168.1.1");
}

TEST_F(NoPilotNetworkPageTest, ANetworkSwitchedOffInTheBiosWarnsAtEverySelectionAndLocksThePage) {
  ASSERT_NO_FATAL_FAILURE(StartWithNetwork(false));
  testing_support::MessageBoxResponder boxes;
  const char* const warning = "BMC network configuration is disabled. Please enable in BIOS Setup.";
  CHalwickDlg dlg;
  CNetworkPropertyNoPilotDevice& page = dlg.m_CNetworkPropertyNoPilotDevice;
  dlg.create(nullptr);
  // The second round shows that the warning is not given just once. Going through 111 leaves the
  // page, so that 112 is a new selection.
  for (int selection = 0; selection < 2; ++selection) {
    boxes.expect(warning);
    ASSERT_NO_FATAL_FAILURE(Select(dlg, 111));
    ASSERT_NO_FATAL_FAILURE(Select(dlg, 112));
    // The load itself succeeds, so the lock on the page and its buttons comes from the
    // switched-off network and not from a failed load.
    ASSERT_EQ(dlg.LastGetResult(), 0);
  }
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  EXPECT_EQ(boxes.boxes()[0].owner, &page);
  EXPECT_EQ(page.get_text(12503), "Disable");
  EXPECT_EQ(page.get_text(12509), "192.168.0.101") << "the loaded values stay visible";
  for (int id : {12505, 12506, 12509}) EXPECT_FALSE(page.is_enabled(id)) << id;
  EXPECT_FALSE(dlg.is_enabled(IDC_APPLY));
  EXPECT_FALSE(dlg.is_enabled(IDC_DEFAULT));
}

}  // namespace
}  // namespace gui_testing
