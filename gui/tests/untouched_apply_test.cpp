// On every machine, every page that applies settings takes what it has just loaded back
// untouched: no validator refuses it, the store succeeds and the BMC (and the registry of the
// monitoring pages) holds what it held before. A machine whose stored data lie outside its own
// ranges shows up here first. Each machine runs in a process of its own (the library keeps what
// it learnt of a machine for the process's lifetime), and a page the walk does not apply is
// either listed below with its reason or a failure.
#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/monitoring_registry.h"
#include "common/validate_users.h"
#include "gui/directory_pages.h"
#include "gui/resources/ids/active_directory_group_edit_ids.h"
#include "gui/resources/ids/active_directory_group_ids.h"
#include "gui/resources/ids/ldap_group_edit_ids.h"
#include "gui/resources/ids/ldap_group_ids.h"
#include "gui/resources/ids/user_account_ids.h"
#include "gui/resources/ids/user_edit_ids.h"
#include "gui/user_pages.h"
#include "gui/tests/eco_machine_edits.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/message_box.h"
#include "sim/config_documents.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kCompleted = "Set of configurations has been completed.";
// Every block kind a BMC may hold.
const uint8_t kBlockKinds[] = {0, 1, 2, 3, 4, 6, 8, 80, 81, 82};

// A machine of the walk: a profile of sim/profiles, changed by `edit` where its factory state
// would leave pages unapplied (authentication off, network off, no watchdog driver).
struct WalkMachine {
  std::string name;
  std::string profile;
  void (*edit)(json_object* profile) = nullptr;
};

void PrintTo(const WalkMachine& machine, std::ostream* os) { *os << machine.name; }

json_object* Member(json_object* node, std::initializer_list<const char*> path) {
  for (const char* key : path) {
    if (!json_object_object_get_ex(node, key, &node)) return nullptr;
  }
  return node;
}

// Active Directory and LDAP authentication on, with a bind password LDAP accepts.
void DirectoryAuthenticationOn(json_object* profile) {
  json_object* doc = json_tokener_parse(sim::factory_document("standard", 1).c_str());
  json_object* ad = Member(doc, {"USERACCOUNTCONFIG", "ACTIVEDIRECTORY", "PROPERTY"});
  json_object* ldap = Member(doc, {"USERACCOUNTCONFIG", "LDAP", "PROPERTY"});
  if (ad == nullptr || ldap == nullptr) {
    json_object_put(doc);
    return;  // the walk then finds the group pages disabled and says so
  }
  json_object_object_add(ad, "VALID", json_object_new_boolean(1));
  json_object_object_add(ldap, "VALID", json_object_new_boolean(1));
  json_object_object_add(ldap, "BINDPASSWORD", json_object_new_string("bind-pass"));
  json_object* blocks = nullptr;
  if (!json_object_object_get_ex(profile, "config_blocks", &blocks)) {
    blocks = json_object_new_object();
    json_object_object_add(profile, "config_blocks", blocks);
  }
  json_object_object_add(blocks, "1",
                         json_object_new_string(json_object_to_json_string_ext(doc, 0)));
  json_object_put(doc);
}

// The BMC's network on (IPv4 addressing) on the LAN channel of the no-pilot property page.
void NetworkOn(json_object* profile) {
  json_object* channel = json_object_new_object();
  json_object_object_add(channel, "addressing", json_object_new_int(0));
  json_object* lan = json_object_new_object();
  json_object_object_add(lan, "1", channel);
  json_object_object_add(profile, "lan", lan);
}

void WatchdogDriver(json_object* profile) {
  json_object_object_add(profile, "watchdog", json_object_new_boolean(1));
}

std::vector<WalkMachine> WalkMachines() {
  std::vector<WalkMachine> out;
  for (const std::string& profile : TargetProfiles()) out.push_back({profile, profile});
  out.push_back({"standard-directory", "standard", DirectoryAuthenticationOn});
  out.push_back({"nopilot3-network", "nopilot3", NetworkOn});
  out.push_back({"zvx-watchdog", "zvx", WatchdogDriver});
  out.push_back({"standard-without-eco-options", "standard", WithoutOptionalEcoFeatures});
  return out;
}

// The pages that store which the walk does not apply, by machine, and why. A page listed as
// offering no Apply that does offer one, a listed page missing from the tree, or a storing page
// left unapplied without a line here fails the walk.
struct ExpectedSkip {
  const char* machine;
  int node;
  const char* why;  // why the load fails or leaves Apply disabled
};
const ExpectedSkip kExpectedSkips[] = {
    {"blade", IDS_TREE_AD_GROUP, "Active Directory authentication is off"},
    {"blade", IDS_TREE_LDAP_GROUP, "LDAP authentication is off"},
    {"highend", IDS_TREE_AD_GROUP, "Active Directory authentication is off"},
    {"highend", IDS_TREE_LDAP_GROUP, "LDAP authentication is off"},
    {"manycore", IDS_TREE_AD_GROUP, "Active Directory authentication is off"},
    {"manycore", IDS_TREE_LDAP_GROUP, "LDAP authentication is off"},
    {"nopilot3", IDS_TREE_NETWORK_PROPERTY, "the BMC's network is off"},
    {"nopilot3-id20", IDS_TREE_NETWORK_PROPERTY, "the BMC's network is off"},
    {"standard", IDS_TREE_AD_GROUP, "Active Directory authentication is off"},
    {"standard", IDS_TREE_LDAP_GROUP, "LDAP authentication is off"},
    {"standard-without-eco-options", IDS_TREE_AD_GROUP, "Active Directory authentication is off"},
    {"standard-without-eco-options", IDS_TREE_LDAP_GROUP, "LDAP authentication is off"},
    {"zvx", IDS_TREE_WDT, "no watchdog driver"},
    {"zvx", IDS_TREE_SHUTDOWN, "no watchdog driver"},
};

const ExpectedSkip* FindSkip(const std::string& machine, int node) {
  for (const ExpectedSkip& skip : kExpectedSkips) {
    if (machine == skip.machine && node == skip.node) return &skip;
  }
  return nullptr;
}

// A JSON value as leaves "path = value" under `path`.
void Flatten(json_object* node, const std::string& path, std::map<std::string, std::string>& out) {
  if (json_object_is_type(node, json_type_object)) {
    json_object_object_foreach(node, key, value) Flatten(value, path + "." + key, out);
  } else if (json_object_is_type(node, json_type_array)) {
    for (size_t i = 0; i < json_object_array_length(node); ++i) {
      Flatten(json_object_array_get_idx(node, i), path + "[" + std::to_string(i) + "]", out);
    }
  } else {
    out[path] = json_object_to_json_string_ext(node, JSON_C_TO_STRING_PLAIN);
  }
}

void FlattenText(const std::string& text, const std::string& path,
                 std::map<std::string, std::string>& out) {
  json_object* root = json_tokener_parse(text.c_str());
  if (root == nullptr) {
    out[path] = text;  // a block that is no document counts as one value
    return;
  }
  Flatten(root, path, out);
  json_object_put(root);
}

// Records every box and answers OK: the walk confirms each Apply and notes the rest.
class BoxRecorder {
 public:
  BoxRecorder()
      : previous_(set_message_box_hook([this](const MessageBoxRequest& box) {
          boxes_.push_back(box);
          return IDOK;
        })) {}
  ~BoxRecorder() { set_message_box_hook(previous_); }
  std::vector<MessageBoxRequest> take() { return std::exchange(boxes_, {}); }

 private:
  std::vector<MessageBoxRequest> boxes_;
  MessageBoxHook previous_;
};

std::string BoxTexts(const std::vector<MessageBoxRequest>& boxes) {
  std::string texts;
  for (const auto& box : boxes) texts += "\n  [" + box.text + "]";
  return texts;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
    out += buf;
  }
  return out;
}

bool IsBlockRead(const sim::JournalEntry& entry) {
  return entry.request.size() >= 2 && (entry.request[0] >> 2) == 0x3E && entry.request[1] == 0x35;
}

// One request of a load and the BMC's answer.
struct Read {
  std::vector<uint8_t> request;
  std::optional<std::vector<uint8_t>> answer;
};

// An IPMB frame inside Send Message or Get Message without its sequence number (the high six bits
// of byte 7) and the checksum that covers it.
void ForgetSequence(std::vector<uint8_t>& frame) {
  if (frame.size() <= 8) return;
  frame[7] &= 0x03;
  frame.back() = 0;
}

// Whether a second load's answer shows the same BMC as the first's. Two marks of an Apply are
// no change of a setting: a BIOS write sets the "changed since boot" bit of the BIOS status
// byte, and the power-capping store creates, disabled, the Node Manager policies the engine
// lacked (a Get Node Manager Policy that found none then finds the disabled one).
bool SameAnswer(const Read& first, const Read& second) {
  if (first.answer == second.answer || !first.answer || !second.answer) {
    return first.answer == second.answer;
  }
  std::vector<uint8_t> a = *first.answer;
  std::vector<uint8_t> b = *second.answer;
  const std::vector<uint8_t> biosStatus = {0xF8, 0x22, 0x01, 0x02, 0x01};
  if (first.request == biosStatus && a.size() == b.size()) {
    a.back() &= static_cast<uint8_t>(~0x02);
    b.back() &= static_cast<uint8_t>(~0x02);
    return a == b;
  }
  const bool getMessage = first.request == std::vector<uint8_t>{0x18, 0x33};
  const bool noPolicy = a.size() > 9 && a[8] == 0xC2 && a[9] == 0x80;
  const bool disabledPolicy = b.size() > 13 && b[8] == 0xC2 && b[9] == 0x00 && (b[13] & 0x10) == 0;
  return getMessage && noPolicy && disabledPolicy;
}

// A free directory group (VALID false) holds no privilege: the program writes every free row
// as an administrator's, whatever the BMC held there.
bool IsFreeGroupPrivilege(const std::string& field,
                          const std::map<std::string, std::string>& held) {
  const std::string privilege = ".PRIVILEGE";
  if (field.find(".GROUP[") == std::string::npos || !field.ends_with(privilege)) return false;
  const auto valid = held.find(field.substr(0, field.size() - privilege.size()) + ".VALID");
  return valid != held.end() && valid->second == "false";
}

// The reliability service of an installed machine, with settings and limits of its own: limits
// wider than the presets and settings that only they admit, so a page that fell back to the
// presets would refuse its own values.
struct SeededValue {
  const char* key;
  const char* name;
  uint32_t value;
};
const SeededValue kSeededMonitoring[] = {
    {kMonitoringParametersKey, kWDTEnable, 1},
    {kMonitoringParametersKey, kWDTCountValue, 900},
    {kMonitoringParametersKey, kWDTPollingTime, 20},
    {kMonitoringParametersKey, kWDTTimeoutAction, 0x22},
    {kMonitoringParametersKey, kWDTPreTimeoutInterval, 10},
    {kMonitoringParametersKey, kSDMonitorEnable, 1},
    {kMonitoringParametersKey, kSDCountValue, 200},
    {kMonitoringParametersKey, kSDTimeoutAction, 0x23},
    {kMonitoringLimitsKey, kWDTCountValueMax, 1200},
    {kMonitoringLimitsKey, kWDTCountValueMin, 120},
    {kMonitoringLimitsKey, kWDTPollingTimeMax, 90},
    {kMonitoringLimitsKey, kWDTPollingTimeMin, 10},
    {kMonitoringLimitsKey, kSDCountValueMax, 7200},
    {kMonitoringLimitsKey, kSDCountValueMin, 120},
};

// A list page whose rows are edited in a sub-page, and the ids it is driven through.
struct ListRows {
  int node;
  int rows;
  int nameField;   // of the first row; row i adds i
  int editButton;  // of the first row
  int okButton, cancelButton;
  CSettingsPage* (*subPage)(CSettingsPage& list);  // the one the last Edit opened
};
CSettingsPage* GroupEdit(CSettingsPage& list) {
  return static_cast<DirectoryGroupList&>(list).SubPage();
}
const ListRows kListRows[] = {
    {IDS_TREE_USER_ACCOUNT, kUserAccountCount, IDC_USER_ROW1_USER_NAME, IDC_USER_ROW1_EDIT,
     IDC_USER_EDIT_OK_BUTTON, IDC_USER_EDIT_CANCEL_BUTTON,
     [](CSettingsPage& list) -> CSettingsPage* {
       return static_cast<CUserAccount&>(list).EditPage();
     }},
    {IDS_TREE_AD_GROUP, 5, IDC_AD_GROUP_ROW1_GROUP_NAME, IDC_AD_GROUP_ROW1_EDIT,
     IDC_AD_GROUP_EDIT_OK_BUTTON, IDC_AD_GROUP_EDIT_CANCEL_BUTTON, GroupEdit},
    {IDS_TREE_LDAP_GROUP, 5, IDC_LDAP_GROUP_ROW1_GROUP_NAME, IDC_LDAP_GROUP_ROW1_EDIT,
     IDC_LDAP_GROUP_EDIT_OK_BUTTON, IDC_LDAP_GROUP_EDIT_CANCEL_BUTTON, GroupEdit},
};

class UntouchedApplyTest : public ProgramTest, public ::testing::WithParamInterface<WalkMachine> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const WalkMachine& walked = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartOn(walked.profile, walked.edit != nullptr
                                                        ? EditedProfile(walked.profile, walked.edit)
                                                        : sim::Simulator::Options{}));
    for (const SeededValue& seeded : kSeededMonitoring) {
      platform::registry::Key key;
      ASSERT_EQ(platform::registry::Key::create(seeded.key, key), platform::registry::Status::Ok);
      ASSERT_EQ(key.set_dword(seeded.name, seeded.value), platform::registry::Status::Ok);
    }
  }

  // The configuration blocks the simulated BMC holds, by field, and the monitoring values of
  // the registry.
  std::map<std::string, std::string> Held() {
    std::map<std::string, std::string> out;
    for (uint8_t kind : kBlockKinds) {
      FlattenText(machine().held_document(kind), "block " + std::to_string(kind), out);
    }
    for (const char* path : {kMonitoringParametersKey, kMonitoringLimitsKey}) {
      platform::registry::Key key;
      std::vector<std::string> names;
      if (platform::registry::Key::open(path, key) != platform::registry::Status::Ok ||
          key.value_names(names) != platform::registry::Status::Ok) {
        out[path] = "unreadable";
        continue;
      }
      for (const std::string& name : names) {
        uint32_t value = 0;
        out[std::string(path) + "\\" + name] =
            key.get_dword(name, value) == platform::registry::Status::Ok ? std::to_string(value)
                                                                         : "not a dword";
      }
    }
    return out;
  }

  // Loads the page of `node` afresh (through a node that loads nothing): the BMC's answer to
  // each request of the load other than block reads, whose documents are compared by field.
  std::vector<Read> LoadReads(CHalwickDlg& dlg, int neutral, int node) {
    Select(dlg, neutral);
    machine().clear_journal();
    Select(dlg, node);
    std::vector<Read> out;
    for (const auto& entry : machine().journal()) {
      if (entry.device != "IPMIDEV" || IsBlockRead(entry)) continue;
      Read read{entry.request, entry.ok ? std::optional(entry.response) : std::nullopt};
      // A bridged request carries a sequence number of its own, and so does its answer.
      if (read.request.size() >= 2 && read.request[0] == 0x18 && read.request[1] == 0x34) {
        ForgetSequence(read.request);
      }
      if (read.request == std::vector<uint8_t>{0x18, 0x33} && read.answer) {
        ForgetSequence(*read.answer);
      }
      out.push_back(std::move(read));
    }
    return out;
  }

  // Opens each used row of a list page in its edit sub-page and takes it back with OK
  // untouched: the row's own values pass the sub-page's checks and stay as they were.
  void ConfirmEachRow(CHalwickDlg& dlg, const ListRows& rows, BoxRecorder& boxes,
                      const std::string& where) {
    CSettingsPage& list = *dlg.CurrentPage();
    for (int i = 0; i < rows.rows; ++i) {
      const std::string name = list.get_text(rows.nameField + i);
      if (name.empty()) continue;
      Click(list, rows.editButton + i);
      CSettingsPage* edit = rows.subPage(list);
      ASSERT_NE(edit, nullptr) << where;
      Click(*edit, rows.okButton);
      const auto shown = boxes.take();
      EXPECT_TRUE(shown.empty()) << where << ": OK on row " << i + 1 << " \"" << name
                                 << "\" untouched showed" << BoxTexts(shown);
      if (edit->is_window_visible()) Click(*edit, rows.cancelButton);
      EXPECT_EQ(list.get_text(rows.nameField + i), name) << where;
    }
  }
};

TEST_P(UntouchedApplyTest, EveryPageAppliesWhatItLoadedAndTheBmcKeepsIt) {
  const std::string machineName = GetParam().name;
  BoxRecorder boxes;
  CHalwickDlg dlg;
  dlg.create(nullptr);
  std::vector<std::pair<int, std::string>> nodes;
  auto* tree = static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE));
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    nodes.emplace_back(static_cast<int>(Dialog::tree_item_data(*it)), (*it)->text(0).toStdString());
  }
  // A node that loads nothing, to select between two loads of the same page.
  int neutral = -1;
  for (const auto& [node, name] : nodes) {
    Select(dlg, node);
    if (dlg.LoadMode() == COMMON_NONE) {
      neutral = node;
      break;
    }
  }
  ASSERT_NE(neutral, -1) << machineName << ": every node loads";
  std::set<int> storing;
  std::string applied;
  for (const auto& [node, name] : nodes) {
    const auto loaded = LoadReads(dlg, neutral, node);
    if (dlg.ApplyMode() != COMMON_SET) continue;
    storing.insert(node);
    const std::string where = machineName + ", page " + std::to_string(node) + " \"" + name + "\"";
    const bool offersApply =
        dlg.LastGetResult() == 0 && dlg.is_shown(IDC_APPLY) && dlg.is_enabled(IDC_APPLY);
    if (const ExpectedSkip* skip = FindSkip(machineName, node)) {
      EXPECT_FALSE(offersApply) << where << " is listed as offering no Apply (" << skip->why
                                << "), yet it loaded and offers Apply: take it off the list";
      continue;
    }
    if (!offersApply) {
      ADD_FAILURE() << where << " was not applied (load result " << dlg.LastGetResult()
                    << ", Apply " << (dlg.is_shown(IDC_APPLY) ? "shown" : "hidden") << ", "
                    << (dlg.is_enabled(IDC_APPLY) ? "enabled" : "disabled")
                    << ") and is not listed as a page this machine skips" << BoxTexts(boxes.take());
      continue;
    }
    const auto before = Held();
    boxes.take();
    for (const ListRows& rows : kListRows) {
      if (rows.node == node) ConfirmEachRow(dlg, rows, boxes, where);
    }
    Apply(dlg);
    applied += (applied.empty() ? "" : " ") + std::to_string(node);
    const auto shown = boxes.take();
    const bool confirmedAndDone =
        shown.size() == 2 && (shown[0].flags & MB_ICONQUESTION) != 0 && shown[1].text == kCompleted;
    EXPECT_TRUE(confirmedAndDone) << where << ": Apply of the untouched page showed"
                                  << BoxTexts(shown);

    const auto after = Held();
    for (const auto& [field, value] : before) {
      if (IsFreeGroupPrivilege(field, before) && IsFreeGroupPrivilege(field, after)) continue;
      auto it = after.find(field);
      EXPECT_TRUE(it != after.end() && it->second == value)
          << where << ": " << field << " was " << value << ", is "
          << (it == after.end() ? "gone" : it->second);
    }
    for (const auto& [field, value] : after) {
      EXPECT_TRUE(before.count(field) != 0) << where << ": " << field << " appeared as " << value;
    }
    // What the BMC answers outside its documents: the same to a second load.
    const auto reloaded = LoadReads(dlg, neutral, node);
    EXPECT_EQ(reloaded.size(), loaded.size()) << where << ": the second load asked differently";
    for (size_t i = 0; i < loaded.size() && i < reloaded.size(); ++i) {
      const auto text = [](const Read& r) { return r.answer ? Hex(*r.answer) : "no answer"; };
      EXPECT_TRUE(reloaded[i].request == loaded[i].request && SameAnswer(loaded[i], reloaded[i]))
          << where << ": request " << Hex(loaded[i].request) << " answered " << text(loaded[i])
          << " before Apply, " << Hex(reloaded[i].request) << " answered " << text(reloaded[i])
          << " after";
    }
  }
  for (const ExpectedSkip& skip : kExpectedSkips) {
    EXPECT_TRUE(machineName != skip.machine || storing.count(skip.node) != 0)
        << machineName << ": page " << skip.node << " is listed as skipped (" << skip.why
        << "), but the tree holds no such page that stores: take it off the list";
  }
  EXPECT_FALSE(storing.empty()) << machineName << ": the walk met no page that stores";
  RecordProperty("applied", applied);
}

INSTANTIATE_TEST_SUITE_P(Machines, UntouchedApplyTest, ::testing::ValuesIn(WalkMachines()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace gui_testing
