// On every machine, every page that applies settings takes what it has just loaded back
// untouched: no validator refuses it, the store succeeds and the BMC holds what it held before.
// A machine whose stored data lie outside its own ranges shows up here first.
#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/monitoring_registry.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/message_box.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kCompleted = "Set of configurations has been completed.";
const int kMailAlertNode = 123;
// Every block kind a BMC may hold.
const uint8_t kBlockKinds[] = {0, 1, 2, 3, 4, 6, 8, 80, 81, 82};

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

class UntouchedApplyTest : public PageTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartOn(GetParam()));
    // The reliability service of an installed machine, whose values the monitoring pages keep.
    for (const char* path : {kMonitoringParametersKey, kMonitoringLimitsKey}) {
      platform::registry::Key key;
      ASSERT_EQ(platform::registry::Key::create(path, key), platform::registry::Status::Ok);
    }
  }

  // The configuration blocks the simulated BMC holds, by field.
  std::map<std::string, std::string> HeldBlocks() {
    std::map<std::string, std::string> out;
    for (uint8_t kind : kBlockKinds) {
      FlattenText(machine().held_document(kind), "block " + std::to_string(kind), out);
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
      out.push_back({entry.request, entry.ok ? std::optional(entry.response) : std::nullopt});
    }
    return out;
  }
};

TEST_P(UntouchedApplyTest, EveryPageAppliesWhatItLoadedAndTheBmcKeepsIt) {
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
  ASSERT_NE(neutral, -1) << GetParam() << ": every node loads";
  int storing = 0;
  int applied = 0;
  for (const auto& [node, name] : nodes) {
    const auto loaded = LoadReads(dlg, neutral, node);
    if (dlg.ApplyMode() != COMMON_SET) continue;
    // A machine without mail alerts holds no mail settings, yet its tree keeps the mail page:
    // that page has nothing of the machine's to apply back.
    if (node == kMailAlertNode && is_MailAlert() == 0) continue;
    ++storing;
    // Pages whose load fails are the load walk's concern; only what loaded is applied here.
    if (dlg.LastGetResult() != 0 || !dlg.is_shown(IDC_APPLY) || !dlg.is_enabled(IDC_APPLY)) {
      continue;
    }
    const std::string where = GetParam() + ", page " + std::to_string(node) + " \"" + name + "\"";
    const auto before = HeldBlocks();
    boxes.take();
    Apply(dlg);
    ++applied;
    const auto shown = boxes.take();
    std::string texts;
    for (const auto& box : shown) texts += "\n  [" + box.text + "]";
    const bool confirmedAndDone =
        shown.size() == 2 && (shown[0].flags & MB_ICONQUESTION) != 0 && shown[1].text == kCompleted;
    EXPECT_TRUE(confirmedAndDone) << where << ": Apply of the untouched page showed" << texts;

    const auto after = HeldBlocks();
    for (const auto& [field, value] : before) {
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
  EXPECT_GT(storing, 0) << GetParam() << ": the walk met no page that stores";
  RecordProperty("applied", applied);
  RecordProperty("not_loaded", storing - applied);
}

INSTANTIATE_TEST_SUITE_P(Profiles, UntouchedApplyTest, ::testing::ValuesIn(TargetProfiles()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace gui_testing
