// The network pages from the tree to the simulated BMC and back: load, edit, validate,
// confirm, store; and the workers' table for the data sets of other pages.
#include <json-c/json.h>

#include <QAbstractButton>
#include <cstring>
#include <sstream>

#include "common/message_list.h"
#include "common/validate_network.h"
#include "engine/initialize.h"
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

  Click(page, 5035);
  EXPECT_EQ(page.get_radio(5043), 1) << "dynamic DNS is forced off without DHCP";
  EXPECT_FALSE(page.is_enabled(5043));
  EXPECT_TRUE(page.is_enabled(5037));
  page.set_text(5037, "198.51.100.7");
  page.set_text(5039, "255.255.0.0");
  page.set_text(5041, "");
  page.set_text(5048, "renamed");
  page.combo_select(5031, 2);
  Click(page, 5023);
  page.set_text(5019, "198.51.100.*");
  Click(page, 5024);
  page.set_text(5018, "198.51.100.123");
  page.combo_select(5026, 2);
  page.combo_select(5027, 114);

  boxes.expect(kConfirmNetwork, IDOK).expect(kCompleted);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);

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
  EXPECT_STREQ(g_bmcNetPropRec.ip, "192.0.2.10");
  EXPECT_EQ(g_bmcNetPropRec.dhcpOff, 0u);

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
  g_bmcNetPropRec.linkTypes[std::size(labels)].label[0] = '\0';
  g_bmcNetPropRec.linkTypeIndex = 2;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.combo_count(5031), 3);
  EXPECT_EQ(page.combo_selection(5031), 2);
  EXPECT_TRUE(page.is_shown(5031));
  EXPECT_FALSE(page.is_shown(5096));
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.combo_selection(5031), 0);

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
  const QRect box = page.control_rect(5017);
  const QRect access = page.control_rect(5051);
  ASSERT_TRUE(page.is_shown(5100));

  g_bmcNetIPv6PropRec.dnsMode = 1;
  std::strcpy(g_bmcNetIPv6PropRec.dns, "2001:db8::99");
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(5100));
  EXPECT_EQ(page.control_rect(5017).height(), box.height() - 30);
  EXPECT_EQ(page.control_rect(5051).top(), page.control_rect(5017).bottom() + 1 + 10);
  EXPECT_LT(page.control_rect(5051).top(), access.top());
  ASSERT_EQ(page.send_message(WM_PAGE_STORE), 0);
  EXPECT_STREQ(g_bmcNetIPv6PropRec.dns, "2001:db8::99") << "the hidden row never stores";

  g_bmcNetIPv6PropRec.dnsMode = 0;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_FALSE(page.is_shown(5100)) << "removed for the rest of the run";
  EXPECT_EQ(page.control_rect(5017).height(), box.height() - 30);
}

TEST_F(NetworkPagesTest, AValidationFailureShowsTheValidatorsMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkProperty& page = dlg.m_CNetworkProperty;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 112));

  // What the validators say of a bad IPv4 address and a bad IPv6 prefix, together.
  BmcNetPropRec net = g_bmcNetPropRec;
  BmcNetIPv6PropRec v6 = g_bmcNetIPv6PropRec;
  net.dhcpOff = 1;
  std::strcpy(net.ip, "300.1.1.1");
  v6.valid = 0;
  v6.staticConfig = 1;
  std::memcpy(v6.prefix, "99", 3);
  MessageList expected = nullptr;
  ASSERT_EQ(check_NetworkPropertyInput(net, &expected) | check_AccessLimitationInput(net, &expected) |
                check_NetworkIPv6Input(v6, &expected),
            1);
  const std::string text = expected;
  free_MessageList(&expected);
  ASSERT_NE(text.find('\n'), std::string::npos) << "both validators speak: " << text;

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
  EXPECT_EQ(boxes.boxes()[0].owner, &page);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_STREQ(g_bmcNetPropRec.ip, "300.1.1.1") << "the record keeps what was stored";
}

TEST_F(NetworkPagesTest, HttpIsEnabledOnlyTogetherWithHttps) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CNetworkService& page = dlg.m_CNetworkService;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, 113));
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
  Click(page, 5076);
  boxes.expect(kConfirmNetwork, IDOK).expect(kCompleted);
  dlg.send_message(WM_COMMAND, make_wparam(IDC_APPLY, BN_CLICKED), 0);
  EXPECT_EQ(Held("SERVICE.HTTP.PORT"), "8080");
  EXPECT_EQ(Held("SERVICE.HTTP.VALID"), "true");
  EXPECT_EQ(Held("SERVICE.SSH.VALID"), "false");
  EXPECT_EQ(Held("SERVICE.SSH.PORT"), "22") << "a disabled service keeps its port";

  // The same port twice is refused with the validator's words, and nothing is sent.
  page.set_text(5072, "8080");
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
  page.set_radio(5006, 1);
  page.set_text(5004, "99");
  EXPECT_EQ(page.send_message(WM_PAGE_STORE), 0);
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_text(5004), "99");
  EXPECT_EQ(page.get_text(5037), "192.168.1.1");
}

// Data sets whose library is not there fail to load; the monitoring pages without the
// watchdog driver load as 3 and leave their records alone.
TEST_F(NetworkPagesTest, WorkersAnswerByDataSet) {
  EXPECT_EQ(GetConfigFunc(PK_NET_SERVICE), 0);
  EXPECT_EQ(GetConfigFunc(PK_NET_PROP), 0);
  for (int kind : {PK_OPERATION, PK_NONE}) {
    EXPECT_EQ(GetConfigFunc(kind), -1) << kind;
  }
  EXPECT_EQ(SetConfigFunc(PK_ECO_INFO), -1);

  machine().fail_open("WDTDEV");
  g_wdtMonitorSetting.timeout = 77;
  EXPECT_EQ(GetConfigFunc(PK_WDT), 3);
  EXPECT_EQ(GetConfigFunc(PK_SHUTDOWN), 3);
  EXPECT_EQ(g_wdtMonitorSetting.timeout, 77u);
}

}  // namespace
}  // namespace gui_testing
