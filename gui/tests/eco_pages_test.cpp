// The ECO pages from the tree to the simulated BMC and back: the power capping policies of the
// standard machines and the proactive mode of the high-end ones (load, edit, validate,
// confirm, store), the information page's refresh, blink and statistics resets (off the main
// thread, so a silent engine never stops the window), and the group page's question.
#include <json-c/json.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/message_list.h"
#include "common/validate_misc.h"
#include "engine/initialize.h"
#include "gui/desktop_facts.h"
#include "gui/tests/eco_machine_edits.h"
#include "gui/page_records.h"
#include "gui/tests/program_fixture.h"
#include "platform/ui/constants.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/timers.h"
#include "sim/state_store.h"

namespace gui_testing {
namespace {

using namespace platform::ui;

const char* const kConfirmApply = "Apply Configuration?";
const char* const kConfirmShutdown =
    "The server may not boot correctly if you configure too low value to the Power "
    "Threshold(Pa) and enable the Shutdown System option of the Exception Action. Apply "
    "Configuration?";
const char* const kCompleted = "Set of configurations has been completed.";
const char* const kOutOfRange =
    "The reference power consumption information was updated due to the system configuration "
    "was changed, and the Power Threshold value gets out of range, So, the power capping "
    "function may not work as expected.";

const platform::resources::Language kLanguages[] = {platform::resources::Language::English,
                                                    platform::resources::Language::Japanese};
const char* LanguageName(platform::resources::Language language) {
  return language == platform::resources::Language::Japanese ? "ja" : "en";
}

constexpr int kEcoNode = 131;
constexpr int kInfoNode = 132;
constexpr int kConfigNode = 133;

// A Node Manager policy as the simulated management engine holds it.
struct HeldPolicy {
  bool enabled = false;
  int limit = 0;
  uint32_t correctionMs = 0;
  uint8_t exceptions = 0;
};

class EcoPagesTest : public PageTest {
 protected:
  // Serves PROFILE, changed by EDIT when given, and identifies the machine; with
  // SILENTENGINE its engine is silent while the library starts, as after power-on.
  // silence: what keeps the engine from answering at the start (the BMC's simulator given).
  void Start(const std::string& profile, std::function<void(json_object*)> edit = nullptr,
             bool silentEngine = false,
             const std::function<void(sim::Simulator&)>& silence = nullptr) {
    machine_.reset();
    sim::Simulator::Options options;
    if (edit) {
      namespace fs = std::filesystem;
      const std::string dir = root.file("profiles");
      fs::create_directories(dir);
      for (const auto& entry : fs::directory_iterator(sim::Simulator::default_profiles_dir())) {
        fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
      }
      const std::string file = dir + "/" + profile + ".json";
      json_object* json = json_object_from_file(file.c_str());
      ASSERT_NE(json, nullptr);
      edit(json);
      ASSERT_EQ(json_object_to_file(file.c_str(), json), 0);
      json_object_put(json);
      options.profiles_dir = dir;
    }
    machine_ = std::make_unique<sim::Simulator>(profile, options);
    profile_ = profile;
    if (silentEngine) machine_->set_me_latency(sim::Simulator::kSilentEngineMs);
    if (silence) silence(*machine_);
    getTargetMachine();
    ASSERT_EQ(initializeBmcConfig(), 0);
  }

  static void LeaveEdit(Dialog& page, int id) {
    page.send_message(WM_COMMAND, make_wparam(id, EN_KILLFOCUS), 0);
  }

  // The standard machine, changed by EDIT when given, with the policies of its profile; the
  // program in LANGUAGE.
  void StartFresh(std::function<void(json_object*)> edit, platform::resources::Language language) {
    machine_.reset();
    sim::StateStore("standard").erase("node_manager.policies");
    ASSERT_NO_FATAL_FAILURE(Start("standard", std::move(edit)));
    UseLanguage(language);
  }

  std::optional<HeldPolicy> Held(int id) {
    const auto bytes = sim::StateStore(profile_).bytes("node_manager.policies");
    if (!bytes) return std::nullopt;
    const auto& d = *bytes;
    for (size_t at = 0; at + 15 <= d.size(); at += 15) {
      if (d[at + 1] != id) continue;
      return HeldPolicy{
          d[at + 2] != 0, d[at + 5] | d[at + 6] << 8,
          static_cast<uint32_t>(d[at + 7] | d[at + 8] << 8 | d[at + 9] << 16 | d[at + 10] << 24),
          d[at + 4]};
    }
    return std::nullopt;
  }

  // A member of the high-end power capping document that the simulated BMC holds.
  std::string HeldPowerCapping(const char* key) {
    const auto text = sim::StateStore("highend").text("config_block.82");
    if (!text) return "<no document>";
    json_object* root = json_tokener_parse(text->c_str());
    json_object* doc = nullptr;
    json_object* value = nullptr;
    std::string out = "<missing>";
    if (json_object_object_get_ex(root, "POWERCAPPING", &doc) &&
        json_object_object_get_ex(doc, key, &value)) {
      out = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
    }
    json_object_put(root);
    return out;
  }

  std::string profile_ = "standard";
};

// ---- Power capping policies ----

TEST_F(EcoPagesTest, ConfigPageShowsThePoliciesAndAppliesChangedThresholdsAfterConfirmation) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  const std::string max = rec.powerMax;
  const std::string min = rec.powerMin;
  ASSERT_EQ(max, "450");
  ASSERT_EQ(min, "110");

  EXPECT_EQ(page.get_check(3009), 1);
  EXPECT_EQ(page.get_text(3004), "400");
  EXPECT_EQ(page.get_text(3016), "6");
  EXPECT_TRUE(page.is_enabled(3004));
  EXPECT_EQ(page.get_check(3019), 1) << "the BMC's policy shuts the system down";
  // The BMC holds no non-aggressive policy yet: it shows off, with its defaults.
  EXPECT_EQ(page.get_check(3020), 0);
  EXPECT_EQ(page.get_text(3023), "440");
  EXPECT_EQ(page.get_text(3002), "10");
  EXPECT_FALSE(page.is_enabled(3023));
  EXPECT_EQ(page.get_text(3012), "(110 - 450)");
  EXPECT_EQ(page.get_text(3013), "(110 - 400)") << "Pn may not exceed an enabled Pa";
  EXPECT_TRUE(page.is_shown(3034));
  EXPECT_EQ(page.get_check(3034), 0);
  EXPECT_EQ(rec.pnOff, 1u);

  page.set_text(3004, "420");
  Click(page, 3020);
  page.set_text(3023, "350");
  page.set_text(3002, "20");
  Click(page, 3034);
  // With the system shutdown on, the question warns of a server that may not boot.
  boxes.expect(kConfirmShutdown, IDOK).expect(kCompleted);
  Apply(dlg);

  const auto pa = Held(1);
  const auto pn = Held(2);
  const auto safe = Held(4);
  ASSERT_TRUE(pa && pn && safe);
  EXPECT_TRUE(pa->enabled);
  EXPECT_EQ(pa->limit, 420);
  EXPECT_EQ(pa->correctionMs, 6000u);
  EXPECT_TRUE(pn->enabled);
  EXPECT_EQ(pn->limit, 350);
  EXPECT_EQ(pn->correctionMs, 20000u);
  EXPECT_TRUE(safe->enabled);

  Click(page, 3019);
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  ASSERT_TRUE(Held(1));
  EXPECT_NE(Held(1)->exceptions, pa->exceptions);

  // Unchecking a policy stores only its switch; its values stay as they were.
  Click(page, 3020);
  page.set_text(3023, "123");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(rec.pnOff, 1u);
  EXPECT_STREQ(rec.pnPower, "350");
  ASSERT_TRUE(Held(2));
  EXPECT_FALSE(Held(2)->enabled);
  EXPECT_EQ(Held(2)->limit, 350);
}

TEST_F(EcoPagesTest, RangeHintsFollowTheOtherThresholdAndCorrectionTime) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
  NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  std::strcpy(rec.powerMin, "400");
  std::strcpy(rec.powerMax, "600");
  std::strcpy(rec.timeMin, "1");
  std::strcpy(rec.timeMax, "600");
  std::strcpy(rec.paPower, "550");
  std::strcpy(rec.pnPower, "450");
  rec.paMissing = rec.pnMissing = 0;
  rec.paOff = rec.pnOff = 0;
  page.send_message(WM_PAGE_SHOW);

  struct Case {
    const char* pa;
    const char* pn;
    const char* pnTime;
    const char* paRange;
    const char* pnRange;
    const char* paTimeRange;
  };
  const Case cases[] = {
      {"550", "500", "30", "(500 - 600)", "(400 - 550)", "(1 - 600)"},
      {"550", "700", "30", "(400 - 600)", "(400 - 550)", "(1 - 600)"},  // Pn out of range
      {"700", "500", "30", "(500 - 600)", "(400 - 600)", "(1 - 600)"},  // Pa out of range
      {"500", "500", "30", "(500 - 600)", "(400 - 500)", "(30 - 600)"},
      {"500", "500", "601", "(500 - 600)", "(400 - 500)", "(1 - 600)"},
      {"500", "500", "", "(500 - 600)", "(400 - 500)", "(1 - 600)"},
  };
  for (const Case& c : cases) {
    page.set_text(3004, c.pa);
    LeaveEdit(page, 3004);
    page.set_text(3023, c.pn);
    LeaveEdit(page, 3023);
    page.set_text(3002, c.pnTime);
    LeaveEdit(page, 3002);
    EXPECT_EQ(page.get_text(3012), c.paRange) << c.pa << " " << c.pn;
    EXPECT_EQ(page.get_text(3013), c.pnRange) << c.pa << " " << c.pn;
    EXPECT_EQ(page.get_text(3035), c.paTimeRange) << c.pa << " " << c.pn << " " << c.pnTime;
  }

  // A policy switched off no longer bounds the other one.
  Click(page, 3020);
  EXPECT_EQ(page.get_text(3012), "(400 - 600)");
  EXPECT_EQ(page.get_text(3035), "(1 - 600)");
  Click(page, 3009);
  EXPECT_EQ(page.get_text(3013), "(400 - 600)");
  EXPECT_FALSE(page.is_enabled(3004));
  EXPECT_EQ(page.get_text(3036), "(1 - 600)");
}

TEST_F(EcoPagesTest, AValidationFailureShowsTheValidatorsMessagesAndSendsNothing) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));

  NodeManagerPowerRec refused = g_nodeManagerPowerRec;
  std::strcpy(refused.paPower, "50");
  std::strcpy(refused.paTime, "999");
  const std::string text = Refusal(check_EcoConfigInput, refused);
  ASSERT_NE(text.find('\n'), std::string::npos) << "both fields are named: " << text;

  page.set_text(3004, "50");
  page.set_text(3016, "999");
  ASSERT_NO_FATAL_FAILURE(ExpectRefusedApply(dlg, boxes, text));
  EXPECT_FALSE(Held(1).has_value()) << "the BMC keeps its policies";
}

TEST_F(EcoPagesTest, ABmcWithoutPoliciesShowsDefaultsAndAppliesThemAllDisabled) {
  machine_.reset();
  sim::StateStore("standard").set_bytes("node_manager.policies", {});
  ASSERT_NO_FATAL_FAILURE(Start("standard"));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));

  for (int id : {3009, 3020, 3027, 3034}) EXPECT_EQ(page.get_check(id), 0) << id;
  EXPECT_EQ(page.get_text(3004), "450");
  EXPECT_EQ(page.get_text(3023), "440");
  EXPECT_EQ(page.get_text(3016), "2");
  EXPECT_EQ(page.get_text(3002), "10");
  EXPECT_EQ(page.get_text(3003), "0");
  EXPECT_EQ(page.get_radio(3030), 0);
  for (int id : {3004, 3023, 3003}) EXPECT_FALSE(page.is_enabled(id)) << id;

  // Default puts the same values into the controls, also after edits.
  Click(page, 3009);
  page.set_text(3004, "321");
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_check(3009), 0);
  EXPECT_EQ(page.get_text(3004), "450");
  EXPECT_FALSE(page.is_enabled(3004));

  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  for (int id : {1, 2, 3, 4}) {
    const auto held = Held(id);
    if (held) {
      EXPECT_FALSE(held->enabled) << "policy " << id;
    }
  }
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  EXPECT_EQ(rec.paOff + rec.pnOff + rec.coresOff + rec.safeCapOff, 4u);
}

// The cores offered to disable follow the BMC's smallest core count, none when it reports
// none, and never exceed the 127 the boot-time policy carries: the range says so, the check
// refuses one more, and the most offered is written whole.
TEST_F(EcoPagesTest, TheCoresOfferedStayWithinWhatThePolicyCarries) {
  struct Case {
    const char* count;
    const char* range;
    int most;
  };
  const Case cases[] = {{"0", "(0 - 0)", 0},
                        {"200", "(0 - 127)", 127},
                        {"129", "(0 - 127)", 127},
                        {"128", "(0 - 127)", 127},
                        {"8", "(0 - 7)", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_NO_FATAL_FAILURE(
        StartFresh([&c](json_object* profile) { WithCoreCounts(profile, c.count); },
                   platform::resources::Language::English));
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEcoConfig& page = dlg.m_CEcoConfig;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
    EXPECT_EQ(page.get_text(3032), c.range);

    Click(page, 3027);
    const std::string more = std::to_string(c.most + 1);
    page.set_text(3003, more);
    NodeManagerPowerRec refused = g_nodeManagerPowerRec;
    refused.coresOff = 0;
    std::snprintf(refused.cores, sizeof refused.cores, "%s", more.c_str());
    const std::string text = Refusal(check_EcoConfigInput, refused);
    EXPECT_NE(text.find("(0-" + std::to_string(c.most) + ")"), std::string::npos) << text;
    ASSERT_NO_FATAL_FAILURE(ExpectRefusedApply(dlg, boxes, text));

    page.set_text(3003, std::to_string(c.most));
    boxes.expect(kConfirmShutdown, IDOK).expect(kCompleted);
    Apply(dlg);
    const auto boot = Held(3);
    ASSERT_TRUE(boot);
    EXPECT_TRUE(boot->enabled);
    EXPECT_EQ(boot->limit, c.most * 2 + 1) << "cores * 2 + performance optimised";
  }
}

// Without safe power capping its group is hidden and the boot time group moves up by the
// locale's offset.
TEST_F(EcoPagesTest, WithoutSafePowerCappingTheBootTimeGroupMovesUp) {
  struct Case {
    uint32_t locale;
    int offset;
  };
  for (const Case& c :
       {Case{platform::locale::kEnglishUs, 74}, Case{platform::locale::kJapanese, 58}}) {
    platform::locale::force_user_default_locale(c.locale);
    NoteDesktopFacts();
    QRect before;
    {
      ASSERT_NO_FATAL_FAILURE(Start("standard"));
      CHalwickDlg dlg;
      dlg.create(nullptr);
      before = dlg.m_CEcoConfig.control_rect(3003);
    }
    ASSERT_NO_FATAL_FAILURE(Start("standard", WithoutSafePowerCapping));
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEcoConfig& page = dlg.m_CEcoConfig;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
    EXPECT_FALSE(page.is_shown(3034));
    EXPECT_FALSE(page.is_shown(3046));
    EXPECT_TRUE(page.is_shown(3027));
    EXPECT_EQ(page.control_rect(3003).top(), before.top() - c.offset) << c.locale;
    EXPECT_EQ(page.control_rect(3003).height(), before.height());
  }
}

// A machine without the boot-time or the safe power capping policy applies what the user
// changed, in either language: the policy it lacks is neither checked nor written.
TEST_F(EcoPagesTest, WithoutBootTimeOrSafePowerCappingApplyWritesWhatChanged) {
  struct Machine {
    const char* name;
    void (*edit)(json_object*);
    bool bootTime, safeCap;
  };
  const Machine machines[] = {
      {"without boot time", WithoutBootTime, false, true},
      {"without safe power capping", WithoutSafePowerCapping, true, false},
      {"without either, nor memory throttling", WithoutOptionalEcoFeatures, false, false},
  };
  for (const Machine& m : machines) {
    for (auto language : kLanguages) {
      SCOPED_TRACE(std::string(m.name) + ", " + LanguageName(language));
      ASSERT_NO_FATAL_FAILURE(StartFresh(m.edit, language));
      ASSERT_EQ(is_BootTime(), m.bootTime ? 1 : 0);
      ASSERT_EQ(is_SafePowerCapping(), m.safeCap ? 1 : 0);
      testing_support::MessageBoxResponder boxes;
      CHalwickDlg dlg;
      CEcoConfig& page = dlg.m_CEcoConfig;
      ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
      EXPECT_EQ(page.is_shown(3027), m.bootTime);
      EXPECT_EQ(page.is_shown(3034), m.safeCap);

      // Default first leaves the groups the machine lacks as they were.
      page.send_message(WM_PAGE_DEFAULT);
      Click(page, 3009);
      Click(page, 3019);
      page.set_text(3004, "390");
      boxes.expect(LoadProgramString(IDS_CONFIRM_POWER_THRESHOLD), IDOK)
          .expect(LoadProgramString(IDS_SET_COMPLETED));
      Apply(dlg);
      const auto pa = Held(1);
      ASSERT_TRUE(pa);
      EXPECT_TRUE(pa->enabled);
      EXPECT_EQ(pa->limit, 390);
      EXPECT_EQ(Held(3).has_value(), m.bootTime) << "a boot-time policy is created only on offer";
      // The standard machine's safe power capping policy (disabled) stays as it was.
      ASSERT_TRUE(Held(4));
      EXPECT_FALSE(Held(4)->enabled);
    }
  }
}

// A write the engine refuses leaves the power cap that was on as it was, and the box says the
// store failed; when the policy cannot be enabled again, the box says that the cap is now off.
TEST_F(EcoPagesTest, ARefusedWriteLeavesTheCapOnOrSaysItIsOff) {
  struct Case {
    bool enableRefused;
    uint32_t text;
    bool onAfter;
  };
  const Case cases[] = {{false, IDS_SET_FAILED, true}, {true, IDS_SET_FAILED_CAP_OFF, false}};
  for (const Case& c : cases) {
    for (auto language : kLanguages) {
      SCOPED_TRACE(std::to_string(c.text) + ", " + LanguageName(language));
      ASSERT_NO_FATAL_FAILURE(StartFresh(nullptr, language));
      testing_support::MessageBoxResponder boxes;
      CHalwickDlg dlg;
      CEcoConfig& page = dlg.m_CEcoConfig;
      ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
      ASSERT_EQ(page.get_check(3009), 1);

      page.set_text(3004, "390");
      const std::vector<uint8_t> refused(10, 0x84);
      machine().script_completion_codes(0x2E, 0xC1, {0x57, 0x01, 0x00, 0x10, 0x01}, refused,
                                        sim::Target::Me);
      if (c.enableRefused) {
        machine().script_completion_codes(0x2E, 0xC0, {0x57, 0x01, 0x00, 0x05},
                                          std::vector<uint8_t>(10, 0xD5), sim::Target::Me);
      }
      boxes.expect(LoadProgramString(IDS_CONFIRM_POWER_THRESHOLD), IDOK)
          .expect(LoadProgramString(c.text));
      Apply(dlg);
      ASSERT_FALSE(boxes.boxes().empty());
      EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
      machine().clear_knobs();
      ASSERT_TRUE(Held(1));
      EXPECT_EQ(Held(1)->enabled, c.onAfter);
      EXPECT_EQ(Held(1)->limit, 400);

      // Loaded again, the page shows the policy as the BMC holds it.
      ASSERT_NO_FATAL_FAILURE(Select(dlg, kInfoNode));
      ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
      EXPECT_EQ(page.get_check(3009), c.onAfter ? 1 : 0);
      EXPECT_EQ(page.get_text(3004), "400");
    }
  }
}

// A write that fails part of the way, after the policies before the one it failed at were
// written: the failure is said, and the page shows at once what the BMC holds, not what was typed,
// so the next Apply starts from the policies as they are.
TEST_F(EcoPagesTest, AfterAWriteFailedPartOfTheWayThePageShowsWhatTheBmcHolds) {
  for (auto language : kLanguages) {
    SCOPED_TRACE(LanguageName(language));
    ASSERT_NO_FATAL_FAILURE(StartFresh(nullptr, language));
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEcoConfig& page = dlg.m_CEcoConfig;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
    ASSERT_EQ(page.get_check(3034), 0);
    ASSERT_EQ(g_nodeManagerPowerRec.pnMissing, 1u);

    page.set_text(3004, "390");
    Click(page, 3020);  // the non-aggressive policy, which the BMC does not hold yet
    page.set_text(3023, "350");
    page.set_text(3002, "20");
    Click(page, 3034);  // safe power capping, whose write the engine refuses
    machine().script_completion_codes(0x2E, 0xC1, {0x57, 0x01, 0x00, 0x10, 0x04},
                                      std::vector<uint8_t>(10, 0x84), sim::Target::Me);
    boxes.expect(LoadProgramString(IDS_CONFIRM_POWER_THRESHOLD), IDOK)
        .expect(LoadProgramString(IDS_SET_FAILED));
    Apply(dlg);
    machine().clear_knobs();
    ASSERT_TRUE(Held(1) && Held(2) && Held(4));
    EXPECT_EQ(Held(1)->limit, 390);
    EXPECT_EQ(Held(2)->limit, 350);
    EXPECT_FALSE(Held(4)->enabled);

    EXPECT_EQ(page.get_text(3004), "390");
    EXPECT_EQ(page.get_check(3020), 1);
    EXPECT_EQ(page.get_text(3023), "350");
    EXPECT_EQ(page.get_check(3034), 0) << "as the BMC holds it, not as typed";
    EXPECT_EQ(g_nodeManagerPowerRec.pnMissing, 0u);
    EXPECT_TRUE(dlg.is_enabled(IDC_APPLY));
  }
}

// The policy writes a page's Apply sent, in order: "off N" disables policy N, "set N" writes it,
// "on" enables the global or the domain's policy control.
std::vector<std::string> PolicyWrites(const sim::Simulator& machine) {
  std::vector<std::string> writes;
  for (const sim::JournalEntry& e : machine.journal()) {
    // 18 34 channel rsSA netfn cs 20 seq command 57 01 00 data... checksum
    const auto& r = e.request;
    if (e.device != "IPMIDEV" || r.size() < 15 || r[1] != 0x34 || (r[4] >> 2) != 0x2E) continue;
    if (r[8] == 0xC0) writes.push_back(r[12] == 0x04 ? "off " + std::to_string(r[14]) : "on");
    if (r[8] == 0xC1) writes.push_back("set " + std::to_string(r[13]));
  }
  return writes;
}

// An Apply that created the policies the BMC lacked leaves them held on the page: the next Apply
// disables each that exists before it rewrites it, as it does the policies loaded from the BMC.
TEST_F(EcoPagesTest, ASecondApplyDisablesWhatTheFirstCreatedBeforeItRewritesIt) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));
  const NodeManagerPowerRec& rec = g_nodeManagerPowerRec;
  ASSERT_EQ(rec.pnMissing, 1u);
  ASSERT_EQ(rec.coresMissing, 1u);

  Click(page, 3020);  // the non-aggressive policy, which the BMC does not hold yet
  page.set_text(3023, "350");
  page.set_text(3002, "20");
  const auto applyCompletes = [&] {
    boxes.expect(kConfirmShutdown, IDOK).expect(kCompleted);
    Apply(dlg);
  };
  applyCompletes();
  EXPECT_EQ(PolicyWrites(machine()),
            (std::vector<std::string>{"off 1", "set 1", "set 2", "set 3", "off 4", "on", "on"}));
  EXPECT_EQ(rec.pnMissing + rec.coresMissing, 0u);

  machine().clear_journal();
  page.set_text(3023, "340");
  applyCompletes();
  EXPECT_EQ(PolicyWrites(machine()), (std::vector<std::string>{"off 1", "set 1", "off 2", "set 2",
                                                               "off 3", "off 4", "on", "on"}));
  ASSERT_TRUE(Held(2) && Held(3));
  EXPECT_TRUE(Held(2)->enabled);
  EXPECT_EQ(Held(2)->limit, 340);
  EXPECT_FALSE(Held(3)->enabled);
}

// ---- Information page ----

bool IsLedRequest(const sim::JournalEntry& e) {
  return e.request.size() >= 2 && (e.request[0] >> 2) == 0x32 && e.request[1] == 0x40;
}

// Runs the event loop until the page's library calls have come back and been shown.
void WaitForPage(const CEcoInfo& page) {
  while (page.Working()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST_F(EcoPagesTest, InfoPageShowsTheBmcsValuesAndRefreshesWhileShown) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfo& page = dlg.m_CEcoInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
  auto lamp = [&] {
    std::string out;
    for (int id : {3106, 3102, 3105}) out += page.is_shown(id) ? "1" : "0";
    return out;
  };
  EXPECT_EQ(page.get_text(3100), "Enable");
  EXPECT_EQ(lamp(), "010");
  EXPECT_EQ(page.get_text(3049), "450");
  EXPECT_EQ(page.get_text(3052), "110");
  EXPECT_EQ(page.get_text(3062), "230");
  EXPECT_EQ(page.get_text(3076), "10");
  EXPECT_EQ(page.get_text(3090), "5");
  EXPECT_TRUE(timer_active(&page, 1));

  // Working: the word at once, the lamp from the first tick on, every second.
  g_ecoStatusRec.ledStatus = 1;
  page.send_message(WM_PAGE_SHOW);
  EXPECT_EQ(page.get_text(3100), "Working");
  EXPECT_EQ(lamp(), "010");
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    clock.advance_ms(1000);
    pump_timers();
    seen += lamp() + " ";
  }
  EXPECT_EQ(seen, "010 100 010 ");

  // The 30-second refresh reads the BMC's state (enabled): the blinking stops.
  clock.advance_ms(27000);
  pump_timers();
  WaitForPage(page);
  EXPECT_EQ(page.get_text(3100), "Enable");
  EXPECT_FALSE(timer_active(&page, 1001));
  EXPECT_EQ(lamp(), "010");

  // Another page stops both timers; coming back starts only the refresh.
  g_ecoStatusRec.ledStatus = 1;
  page.send_message(WM_PAGE_SHOW);
  ASSERT_TRUE(timer_active(&page, 1001));
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
  EXPECT_FALSE(timer_active(&page, 1));
  EXPECT_FALSE(timer_active(&page, 1001));
}

// A failed load leaves the page disabled without a lamp; the refresh still runs while the page
// is shown, and once it does what the load did not, the page is as a load leaves it.
TEST_F(EcoPagesTest, AfterAFailedLoadTheRefreshStillFillsThePage) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfo& page = dlg.m_CEcoInfo;
  dlg.create(nullptr);
  machine().script_completion_codes(0x2E, 0xC8, {}, std::vector<uint8_t>(10, 0xD5),
                                    sim::Target::Me);
  boxes.expect("Failed to get configuration.");
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kInfoNode));
  ASSERT_NE(dlg.LastGetResult(), 0);
  EXPECT_FALSE(page.is_enabled(3062));
  for (int id : {3106, 3102, 3105}) EXPECT_FALSE(page.is_shown(id)) << id;
  EXPECT_EQ(page.get_text(3062), "");

  clock.advance_ms(30000);
  pump_timers();
  WaitForPage(page);
  EXPECT_EQ(page.get_text(3062), "230");
  EXPECT_EQ(page.get_text(3049), "450");
  EXPECT_EQ(page.get_text(3100), "Enable");
  EXPECT_TRUE(page.is_shown(3102));
  EXPECT_FALSE(page.is_shown(3106));
  EXPECT_TRUE(page.is_enabled(3062));
  EXPECT_TRUE(page.is_enabled(3070));
}

// Orrin started while the engine was silent, as after power-on: the page cannot load and stays
// disabled meanwhile, each refresh asking the engine once. Within one refresh after the engine
// answers, the page shows its figures, with the memory throttling group only where the engine
// has it, as a start with the engine answering does.
TEST_F(EcoPagesTest, AfterASilentStartThePageFillsItselfOnceTheEngineAnswers) {
  struct Case {
    const char* machine;
    std::function<void(json_object*)> edit;
    bool memory;
    std::function<void(sim::Simulator&)> silence;
  };
  const auto silentEngine = [](sim::Simulator& m) {
    m.set_me_latency(sim::Simulator::kSilentEngineMs);
  };
  const Case cases[] = {
      {"standard", [](json_object*) {}, true, silentEngine},
      {"without-memory-throttling", WithoutMemoryThrottling, false, silentEngine},
  };
  ForBothLanguages({}, [&](bool japanese) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.machine) + (japanese ? " ja" : " en"));
      ASSERT_NO_FATAL_FAILURE(Start("standard", c.edit, false, c.silence));
      testing_support::MessageBoxResponder boxes;
      CHalwickDlg dlg;
      CEcoInfo& page = dlg.m_CEcoInfo;
      dlg.create(nullptr);
      boxes.expect(LoadProgramString(IDS_GET_FAILED));
      ASSERT_NO_FATAL_FAILURE(Select(dlg, kInfoNode));
      ASSERT_NE(dlg.LastGetResult(), 0);

      machine().clear_journal();
      clock.advance_ms(30000);
      pump_timers();
      WaitForPage(page);
      EXPECT_FALSE(page.is_enabled(3062)) << "still silent";
      EXPECT_EQ(page.get_text(3062), "");
      std::set<uint8_t> exchanges;
      for (const auto& e : machine().journal()) {
        if (e.request.size() > 7 && e.request[0] == 0x18 && e.request[1] == 0x34) {
          exchanges.insert(e.request[7]);
        }
      }
      EXPECT_EQ(exchanges.size(), 1u) << "a refresh asks the engine once";

      machine().clear_knobs();
      machine().set_me_latency(0);
      clock.advance_ms(30000);
      pump_timers();
      WaitForPage(page);
      EXPECT_TRUE(page.is_enabled(3062));
      EXPECT_EQ(Texts(page, {3049, 3052, 3062, 3063, 3076}), "450|110|230|310|10");
      EXPECT_TRUE(page.is_shown(3102)) << "the lamp lit";
      for (int id : {3085, 3090, 3093, 3086, 3098}) EXPECT_EQ(page.is_shown(id), c.memory) << id;
      EXPECT_EQ(page.get_text(3090), c.memory ? "5" : "");
      const std::string path = std::string(HALWICK_ARTIFACT_DIR) + "/eco-info-after-silent-start-" +
                               c.machine + "-" + (japanese ? "ja" : "en") + ".png";
      std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
      ASSERT_TRUE(save_dialog_png(dlg, path));
    }
  });
}

// The policy page shows the policies the probe found, though it was made before the probe could
// ask the engine: without boot time configuration and safe power capping both groups go.
TEST_F(EcoPagesTest, AfterASilentStartThePolicyPageShowsWhatTheEngineOffers) {
  ASSERT_NO_FATAL_FAILURE(Start(
      "standard",
      [](json_object* profile) {
        WithoutSafePowerCapping(profile);
        json_object* nm = nullptr;
        json_object_object_get_ex(profile, "node_manager", &nm);
        json_object* capabilities = nullptr;
        json_object_object_get_ex(nm, "capabilities", &capabilities);
        json_object_object_del(capabilities, "0x14");
      },
      true));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfig& page = dlg.m_CEcoConfig;
  dlg.create(nullptr);
  EXPECT_TRUE(page.is_shown(3034)) << "nothing decided yet";
  EXPECT_TRUE(page.is_shown(3027));
  boxes.expect("Failed to get configuration.");
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
  ASSERT_NE(dlg.LastGetResult(), 0);

  machine().set_me_latency(0);
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kEcoNode));
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
  ASSERT_EQ(dlg.LastGetResult(), 0);
  for (int id : {3034, 3046, 3027, 3028, 3003, 3030}) EXPECT_FALSE(page.is_shown(id)) << id;
  EXPECT_EQ(page.get_text(3004), "400");
}

TEST_F(EcoPagesTest, StatisticsResetAsksFirstAndReportsAFailure) {
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfo& page = dlg.m_CEcoInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
  ASSERT_EQ(page.get_text(3063), "310");

  machine().clear_journal();
  boxes.expect("All the value for the Power statistics is reset. Do you really execute it?",
               IDCANCEL);
  Click(page, 3070);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
  EXPECT_TRUE(machine().journal().empty());
  EXPECT_TRUE(timer_active(&page, 1));

  boxes.expect("All the value for the Power statistics is reset. Do you really execute it?", IDOK);
  Click(page, 3070);
  WaitForPage(page);
  EXPECT_EQ(page.get_text(3063), "230") << "after a reset the statistics start again";
  EXPECT_TRUE(timer_active(&page, 1));

  machine().script_completion_codes(0x2E, 0xC7, {}, std::vector<uint8_t>(10, 0xD5),
                                    sim::Target::Me);
  boxes
      .expect("All the value for the CPU Throttling statistics is reset. Do you really execute it?",
              IDOK)
      .expect("Failed to reset CPU Throttling statistics.");
  Click(page, 3084);
  WaitForPage(page);
  EXPECT_EQ(boxes.boxes().back().flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

// Whether the reset worked or not, the refresh goes on while the page is shown; what the reset
// came to is shown only on the showing it began in, as a refresh's values are.
TEST_F(EcoPagesTest, AfterAResetTheRefreshGoesOnAndItsOutcomeStaysOnItsPage) {
  struct Case {
    const char* what;
    bool fails;
    std::vector<int> nodesMeanwhile;  // selected before the outcome is handled
    bool shown;
  };
  const Case cases[] = {
      {"worked", false, {}, true},
      {"failed", true, {}, true},
      {"failed after the page was left", true, {kConfigNode}, false},
      {"failed after the page was left and shown again", true, {kConfigNode, kInfoNode}, true},
  };
  for (const Case& c : cases) {
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEcoInfo& page = dlg.m_CEcoInfo;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
    if (c.fails) {
      machine().script_completion_codes(0x2E, 0xC7, {}, std::vector<uint8_t>(10, 0xD5),
                                        sim::Target::Me);
    }
    boxes.expect("All the value for the Power statistics is reset. Do you really execute it?",
                 IDOK);
    if (c.fails && c.nodesMeanwhile.empty()) boxes.expect("Failed to reset Power statistics.");
    Click(page, 3070);
    for (int node : c.nodesMeanwhile) ASSERT_NO_FATAL_FAILURE(Select(dlg, node)) << c.what;
    WaitForPage(page);
    machine().clear_knobs();

    EXPECT_EQ(timer_active(&page, 1), c.shown) << c.what;
    machine().clear_journal();
    clock.advance_ms(30000);
    pump_timers();
    WaitForPage(page);
    const auto journal = machine().journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), IsLedRequest), c.shown ? 1 : 0)
        << c.what << ": the refresh 30 s later";
  }
}

// The engine's silence never reaches the window: the refresh and the resets wait for it off the
// main thread, so events posted meanwhile are handled at once. The main thread keeps a clock of
// its own; any wait for the engine on it would show as delay.
TEST_F(EcoPagesTest, TheWindowKeepsAnsweringWhileTheEngineIsSilent) {
  platform::clock::TestClock windowClock(platform::clock::TestClock::Scope::Thread);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfo& page = dlg.m_CEcoInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
  machine().set_me_latency(sim::Simulator::kSilentEngineMs);

  struct Case {
    const char* what;
    std::function<void()> start;
  };
  const Case cases[] = {
      {"refresh", [] { pump_timers(); }},
      {"reset",
       [&] {
         boxes
             .expect("All the value for the Power statistics is reset. Do you really execute it?",
                     IDOK)
             .expect("Failed to reset Power statistics.");
         Click(page, 3070);
       }},
  };
  windowClock.advance_ms(30000);  // the refresh is due
  for (const Case& c : cases) {
    machine().clear_journal();
    const int64_t engineBefore = clock.elapsed_ms();
    const int64_t windowBefore = windowClock.elapsed_ms();
    int64_t delay = -1;
    post_to_gui_thread([&] { delay = windowClock.elapsed_ms() - windowBefore; });
    c.start();
    QCoreApplication::processEvents();
    EXPECT_GE(delay, 0) << c.what << ": the posted event was handled";
    EXPECT_LE(delay, 100) << c.what;
    WaitForPage(page);
    EXPECT_EQ(windowClock.elapsed_ms(), windowBefore) << c.what;
    EXPECT_GE(clock.elapsed_ms() - engineBefore, 5000)
        << c.what << ": the exchange waited for the engine, beside the window";
    EXPECT_FALSE(machine().journal().empty()) << c.what;
  }
  EXPECT_EQ(page.get_text(3062), "230") << "a failed refresh leaves the values as they were";
  EXPECT_STREQ(g_ecoStatusRec.powerCurrent, "230") << "and the record";
  EXPECT_TRUE(timer_active(&page, 1)) << "the refresh goes on after a failed reset";
}

// A tick that comes while the refresh still waits for the engine starts no second one; a refresh
// that comes back after its page was hidden or is gone is dropped.
TEST_F(EcoPagesTest, OneRefreshAtATimeAndOnlyForThePageThatAsked) {
  {
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEcoInfo& page = dlg.m_CEcoInfo;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));

    // Hidden, the page leaves the record to the next load.
    clock.advance_ms(30000);
    pump_timers();
    page.show_window(false);
    std::strcpy(g_ecoStatusRec.powerCurrent, "999");
    WaitForPage(page);
    EXPECT_STREQ(g_ecoStatusRec.powerCurrent, "999");
    page.show_window(true);

    machine().set_me_latency(sim::Simulator::kSilentEngineMs);
    machine().clear_journal();
    clock.advance_ms(30000);
    pump_timers();
    clock.advance_ms(30000);
    pump_timers();
    WaitForPage(page);
    const auto journal = machine().journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), IsLedRequest), 1);

    clock.advance_ms(30000);
    pump_timers();
  }
  // The refresh of the page just destroyed comes back now: nothing is shown or touched.
  QCoreApplication::processEvents();
}

TEST_F(EcoPagesTest, WithoutMemoryThrottlingItsGroupIsHiddenAndNeverWritten) {
  ASSERT_NO_FATAL_FAILURE(Start("standard", WithoutMemoryThrottling));
  ASSERT_EQ(is_MemThr(), 0);
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfo& page = dlg.m_CEcoInfo;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
  for (int id : {3085, 3090, 3093, 3086, 3098}) EXPECT_FALSE(page.is_shown(id)) << id;
  EXPECT_EQ(page.get_text(3090), "");
  EXPECT_EQ(page.get_text(3062), "230");
}

// ---- Group page ----

TEST_F(EcoPagesTest, GroupPageAsksBeforeInitialisingAndCancelSendsNothing) {
  struct Case {
    const char* profile;
    bool descriptions;
    const char* question;
  };
  const Case cases[] = {
      {"standard", true,
       "ECO configuration parameters will be restored to the default settings.\nDo you really "
       "initialize?"},
      {"nopilot3-id20", false,
       "Please disable 'Wattshare' function of QYX CORVANE Manager before initializing the ECO "
       "configuration.\r\nAnd after initializing the ECO configuration, please reboot the "
       "server. Are you sure to execute?"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start(c.profile));
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    CEco& page = dlg.m_CEco;
    dlg.create(nullptr);
    ASSERT_NO_FATAL_FAILURE(Select(dlg, kEcoNode));
    EXPECT_TRUE(page.is_window_visible());
    for (int id : {3108, 3109, 3110, 3115})
      EXPECT_EQ(page.is_shown(id), c.descriptions) << c.profile;
    EXPECT_TRUE(page.is_shown(3107));
    machine().clear_journal();
    boxes.expect(c.question, IDCANCEL);
    Click(page, 3000);
    EXPECT_EQ(boxes.boxes().back().flags, MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST);
    EXPECT_TRUE(machine().journal().empty()) << c.profile;
  }
}

// ---- High-end machines ----

TEST_F(EcoPagesTest, HighendPagesShowAndApplyTheProactiveModeAndThreshold) {
  ASSERT_NO_FATAL_FAILURE(Start("highend"));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoInfoHighend& info = dlg.m_CEcoInfoHighend;
  CEcoConfigurationHighend& page = dlg.m_CEcoConfigurationHighend;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kInfoNode));
  EXPECT_EQ(dlg.CurrentPage(), &info);
  EXPECT_EQ(info.get_text(12009), "N/A") << "proactive mode is off";
  EXPECT_EQ(info.get_text(12012), "N/A");
  EXPECT_EQ(info.get_text(12019), "412");

  ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
  ASSERT_EQ(dlg.LastGetResult(), 0);
  EXPECT_EQ(dlg.CurrentPage(), &page);
  EXPECT_EQ(page.get_check(12022), 0);
  EXPECT_EQ(page.get_text(12028), "(175 - 65535)");
  EXPECT_FALSE(page.is_enabled(12026));

  Click(page, 12022);
  EXPECT_TRUE(page.is_enabled(12026));
  page.set_text(12026, "555");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(HeldPowerCapping("PROACTIVEMODE"), "1");
  EXPECT_EQ(HeldPowerCapping("PAR2POWERCAPVALUE"), "555");

  ASSERT_NO_FATAL_FAILURE(Select(dlg, kInfoNode));
  EXPECT_EQ(info.get_text(12009), "610");
  EXPECT_EQ(info.get_text(12012), "175");

  // Unchecked, only the mode is stored; Default clears the threshold.
  ASSERT_NO_FATAL_FAILURE(Select(dlg, kConfigNode));
  EXPECT_EQ(page.get_check(12022), 1);
  EXPECT_EQ(page.get_text(12026), "555");
  Click(page, 12022);
  EXPECT_FALSE(page.is_enabled(12026));
  page.set_text(12026, "1");
  boxes.expect(kConfirmApply, IDOK).expect(kCompleted);
  Apply(dlg);
  EXPECT_EQ(HeldPowerCapping("PROACTIVEMODE"), "0");
  EXPECT_EQ(HeldPowerCapping("PAR2POWERCAPVALUE"), "555");
  page.send_message(WM_PAGE_DEFAULT);
  EXPECT_EQ(page.get_text(12026), "");
  EXPECT_EQ(page.get_check(12022), 0);
}

TEST_F(EcoPagesTest, HighendThresholdOutOfRangeWarnsOnShowAndIsRefusedOnApply) {
  ASSERT_NO_FATAL_FAILURE(Start("highend"));
  testing_support::MessageBoxResponder boxes;
  CHalwickDlg dlg;
  CEcoConfigurationHighend& page = dlg.m_CEcoConfigurationHighend;
  ASSERT_NO_FATAL_FAILURE(Load(dlg, kConfigNode));

  BmcEcoConfigHighendRec& rec = g_bmcEcoConfigHighendRec;
  rec.proactive = 0;
  std::strcpy(rec.cap, "100");
  boxes.expect(kOutOfRange);
  page.send_message(WM_PAGE_SHOW);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  EXPECT_EQ(page.get_text(12026), "100") << "shown as it is";

  ASSERT_NO_FATAL_FAILURE(
      ExpectRefusedApply(dlg, boxes, Refusal(check_EcoConfigHighendInput, rec)));
}

// The text of the tooltip window on screen, empty when none is.
std::string ShownTip() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* label = qobject_cast<QLabel*>(w);
    if (label != nullptr && label->isVisible()) return label->text().toStdString();
  }
  return "";
}

void MoveMouse(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
}

TEST_F(EcoPagesTest, HelpIconsExplainTheirModeAfterAShortDelay) {
  struct Case {
    const char* profile;
    int node;
    int icon;
    const char* tip;
  };
  const Case cases[] = {
      {"standard", kConfigNode, 3043,
       "Non-Aggressive Mode brings the system power consumption under the specified upper limit "
       "threshold without extremely decreasing system performance.\n\nIf the power consumption "
       "has been exceeded over the 'Power Threshold (Pa)' during the period specified in the "
       "'Correction time limit', it will be able to generate System Event Log and send alert."},
      {"standard", kConfigNode, 3045,
       "Boot Time Configuration can set the performance of the system in booting. \nAlso can set "
       "disable CPU cores per sockets."},
      {"highend", kConfigNode, 12023,
       "Proactive Mode brings the system power consumption under the specified upper limit "
       "threshold."},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Start(c.profile));
    testing_support::MessageBoxResponder boxes;
    CHalwickDlg dlg;
    ASSERT_NO_FATAL_FAILURE(Load(dlg, c.node));
    Dialog* page = dlg.CurrentPage();
    MoveMouse(page->control(c.icon), QPoint(2, 2));
    EXPECT_EQ(ShownTip(), "") << c.icon;
    clock.advance_ms(100);
    pump_timers();
    EXPECT_EQ(ShownTip(), c.tip) << c.icon;
    MoveMouse(page->client(), QPoint(1, 1));
    EXPECT_EQ(ShownTip(), "") << c.icon << ": the mouse left the icon";
  }
}

// Reviewers look at these pictures: the build keeps them in its artifacts folder.
TEST_F(EcoPagesTest, ScreenshotsInEnglishAndJapanese) {
  std::filesystem::create_directories(HALWICK_ARTIFACT_DIR);
  struct Machine {
    const char* name;
    const char* profile;
    std::function<void(json_object*)> edit;
  };
  const Machine machines[] = {
      {"standard", "standard", nullptr},
      {"standard-without-memory-throttling", "standard", WithoutMemoryThrottling},
      {"standard-without-safe-power-capping", "standard", WithoutSafePowerCapping},
      {"standard-without-eco-options", "standard", WithoutOptionalEcoFeatures},
      {"standard-200-cores", "standard",
       [](json_object* profile) { WithCoreCounts(profile, "200"); }},
      {"highend", "highend", nullptr}};
  for (const Machine& m : machines) {
    ASSERT_NO_FATAL_FAILURE(Start(m.profile, m.edit));
    for (auto language :
         {platform::resources::Language::English, platform::resources::Language::Japanese}) {
      UseLanguage(language);
      const bool japanese = language == platform::resources::Language::Japanese;
      testing_support::MessageBoxResponder boxes;
      CHalwickDlg dlg;
      dlg.create(nullptr);
      for (int node : {kEcoNode, kInfoNode, kConfigNode}) {
        ASSERT_NO_FATAL_FAILURE(Select(dlg, node));
        const std::string path = std::string(HALWICK_ARTIFACT_DIR) + "/eco-" + m.name + "-" +
                                 std::to_string(node) + "-" + (japanese ? "ja" : "en") + ".png";
        ASSERT_TRUE(save_dialog_png(dlg, path));
      }
    }
  }
}

}  // namespace
}  // namespace gui_testing
