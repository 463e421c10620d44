// The page table's machine-class overrides: on each class of machine a node shows the page and
// loads the data set of its class, and a high-end server's network group follows the node.
#include "engine/config_block.h"
#include "engine/machine_info.h"
#include "gui/config_workers.h"
#include "gui/tests/program_fixture.h"

namespace gui_testing {
namespace {

// Kinds that a test stands in for; every one that a node of the table can load.
constexpr int kLastKind = PK_SNMP_ALERT_NOPILOT;
// A network kind no node sets, to see whether a selection set one.
constexpr int kUnsetNetworkKind = -7;

struct NodeCase {
  int node;
  CSettingsPage* (*page)(CHalwickDlg&);
  PageKind kind;
  int networkKind;  // after the selection
};

struct MachineCase {
  const char* profile;
  std::vector<NodeCase> nodes;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.profile; }

#define PAGE(member) [](CHalwickDlg& d) -> CSettingsPage* { return &d.member; }

const MachineCase kCases[] = {
    {"standard",
     {{112, PAGE(m_CNetworkProperty), PK_NET_PROP, kUnsetNetworkKind},
      {125, PAGE(m_CSnmpAlert), PK_SNMP_ALERT, kUnsetNetworkKind},
      {126, PAGE(m_CSnmpAlertTest), PK_SNMP_ALERT, kUnsetNetworkKind},
      {130, PAGE(m_CSystemBios), PK_SYSTEM_BIOS, kUnsetNetworkKind},
      {131, PAGE(m_CEco), PK_NONE, kUnsetNetworkKind},
      {132, PAGE(m_CEcoInfo), PK_ECO_INFO, kUnsetNetworkKind},
      {133, PAGE(m_CEcoConfig), PK_ECO_CONFIG, kUnsetNetworkKind}}},
    {"highend",
     {{1012, PAGE(m_CNetworkPropertyMaster), PK_NET_PROP_DUAL, KindNetwork},
      {1013, PAGE(m_CNetworkPropertyStandby), PK_NET_PROP_DUAL, KindNetworkStandby},
      {1014, PAGE(m_CNetworkService), PK_NET_SERVICE, KindNetwork},
      {125, PAGE(m_CSnmpAlert), PK_SNMP_ALERT_HIGHEND, KindNetwork},
      {126, PAGE(m_CSnmpAlertTest), PK_SNMP_ALERT_HIGHEND, KindNetwork},
      {130, PAGE(m_CSystemBios), PK_SYSTEM_BIOS_NOBASIC, KindNetwork},
      {131, PAGE(m_CEcoHighend), PK_NONE, KindNetwork},
      {132, PAGE(m_CEcoInfoHighend), PK_ECO_INFO_HIGHEND, KindNetwork},
      {133, PAGE(m_CEcoConfigurationHighend), PK_ECO_CONFIG_HIGHEND, KindNetwork}}},
    {"nopilot3",
     {{112, PAGE(m_CNetworkPropertyNoPilotDevice), PK_NET_PROP_NOPILOT, kUnsetNetworkKind},
      {125, PAGE(m_CSnmpAlertNoPilotDevice), PK_SNMP_ALERT_NOPILOT, kUnsetNetworkKind}}},
};

#undef PAGE

class PageTableTest : public ProgramTest, public ::testing::WithParamInterface<MachineCase> {
 protected:
  void TearDown() override {
    for (int kind = 0; kind <= kLastKind; ++kind) ReplaceGetWorker(kind, {});
    setNetworkKind(KindNetwork);
    ProgramTest::TearDown();
  }
};

TEST_P(PageTableTest, EachNodeShowsThePageAndLoadsTheDataSetOfItsMachineClass) {
  const MachineCase& c = GetParam();
  StartOn(c.profile);
  // Every load reports which data set it was asked for and leaves the page unshown (a result
  // without a message), so only the table decides what the test sees.
  int loaded = -1;
  for (int kind = 0; kind <= kLastKind; ++kind) {
    ReplaceGetWorker(kind, [&loaded, kind] { return loaded = kind, PR_BIOS_UNREADABLE; });
  }
  testing_support::MessageBoxResponder boxes;  // any box fails the test
  CHalwickDlg dlg;
  dlg.create(nullptr);
  for (const NodeCase& n : c.nodes) {
    loaded = -1;
    setNetworkKind(kUnsetNetworkKind);
    Select(dlg, n.node);
    EXPECT_EQ(dlg.CurrentPage(), n.page(dlg)) << "node " << n.node;
    EXPECT_EQ(dlg.Kind(), n.kind) << "node " << n.node;
    EXPECT_EQ(loaded, n.kind == PK_NONE ? -1 : n.kind) << "node " << n.node;
    EXPECT_EQ(getNetworkKind(), n.networkKind) << "node " << n.node;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, PageTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.profile); });

}  // namespace
}  // namespace gui_testing
