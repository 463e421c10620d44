// Every text of every template of the program fits its control in both languages, measured
// with the fonts the program loads; each overflow names the template, the control and the
// language. Every template is also kept as a picture at its designed size for review.
#include <filesystem>

#include "gui/tests/program_fixture.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/text_fit.h"

namespace gui_testing {
namespace {

TEST_F(ProgramTest, EveryTextFitsItsControlInBothLanguages) {
  const std::string folder = HALWICK_ARTIFACT_DIR "/templates/";
  std::filesystem::create_directories(folder);
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    UseLanguage(language);
    const char* name = language == platform::resources::Language::Japanese ? "ja" : "en";
    const auto* table = platform::module_language_table(platform::program_module());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->language, language);
    ASSERT_GT(table->dialog_count, 40u);
    for (size_t i = 0; i < table->dialog_count; ++i) {
      for (const auto& overflow : platform::ui::text_overflows(table->dialogs[i])) {
        ADD_FAILURE() << "template " << table->dialogs[i].id << " " << name << ": "
                      << platform::ui::describe(overflow);
      }
      platform::ui::Dialog dialog(table->dialogs[i]);
      ASSERT_TRUE(dialog.create(nullptr));
      const std::string path = folder + std::to_string(table->dialogs[i].id) + "-" + name + ".png";
      EXPECT_TRUE(platform::ui::save_dialog_png(dialog, path)) << path;
    }
  }
}

// Every page as a machine loads it, in both languages, kept for review beside the templates: the
// texts the pages set themselves (current values, notes by machine class) fit there too.
TEST_F(ProgramTest, EveryLoadedPageFitsAndIsKeptAsAPictureInBothLanguages) {
  const std::string folder = HALWICK_ARTIFACT_DIR "/pages/";
  std::filesystem::create_directories(folder);
  // The pictures are for the eye; whatever a page asks is answered with OK.
  const auto previous = platform::ui::set_message_box_hook(
      [](const platform::ui::MessageBoxRequest&) { return IDOK; });
  for (const char* profile : {"standard", "highend", "nopilot3"}) {
    ASSERT_NO_FATAL_FAILURE(StartOn(profile));
    for (auto language :
         {platform::resources::Language::English, platform::resources::Language::Japanese}) {
      UseLanguage(language);
      const char* name = language == platform::resources::Language::Japanese ? "ja" : "en";
      CHalwickDlg dlg;
      dlg.create(nullptr);
      for (int node : TreeNodeIds(dlg)) {
        ASSERT_NO_FATAL_FAILURE(Select(dlg, node));
        ASSERT_NE(dlg.CurrentPage(), nullptr);
        for (const auto& overflow : platform::ui::text_overflows(*dlg.CurrentPage())) {
          ADD_FAILURE() << profile << " node " << node << " " << name << ": "
                        << platform::ui::describe(overflow);
        }
        // As a user reaches it: its group open, the node in view.
        static_cast<QTreeWidget*>(dlg.control(IDC_SETTINGS_TREE))
            ->scrollToItem(FindNode(dlg, node));
        const std::string path =
            folder + profile + "-" + std::to_string(node) + "-" + name + ".png";
        EXPECT_TRUE(platform::ui::save_dialog_png(dlg, path)) << path;
      }
    }
  }
  platform::ui::set_message_box_hook(previous);
}

}  // namespace
}  // namespace gui_testing
