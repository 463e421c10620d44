// Every text of every template of the program fits its control in both languages, measured
// with the fonts the program loads; each overflow names the template, the control and the
// language. Every template is also kept as a picture at its designed size for review.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <filesystem>

#include "gui/tests/program_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/text_fit.h"

namespace gui_testing {
namespace {

// The language's part of a picture's file name and of a failure's message.
const char* LanguageName(platform::resources::Language language) {
  return language == platform::resources::Language::Japanese ? "ja" : "en";
}

TEST_F(ProgramTest, EveryTextFitsItsControlInBothLanguages) {
  const std::string folder = HALWICK_ARTIFACT_DIR "/templates/";
  std::filesystem::create_directories(folder);
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    UseLanguage(language);
    const char* name = LanguageName(language);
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
      const char* name = LanguageName(language);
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

// The width a title bar needs for a window's whole title, as the toolkit's style draws a frame's
// title bar: the title in the title bar's bold face beside an icon and the minimise, maximise and
// close buttons.
int TitleBarNeeds(const QWidget& window) {
  QStyleOptionTitleBar bar;
  bar.initFrom(&window);
  bar.text = window.windowTitle();
  bar.icon = QApplication::windowIcon();
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
  bar.subControls = QStyle::SC_All;
  const int height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
  bar.rect = QRect(0, 0, 1000, height);
  const QRect label =
      window.style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, &window);
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  return bar.rect.width() - label.width() + QFontMetrics(font).horizontalAdvance(bar.text);
}

// Every message box is wide enough for its title bar to show the whole title, in both languages:
// the narrowest boxes (a one-letter text, the start-up failures) under each title the program
// gives its boxes. Each is kept as a picture for review.
TEST_F(ProgramTest, EveryMessageBoxShowsItsWholeTitleInBothLanguages) {
  const std::string folder = HALWICK_ARTIFACT_DIR "/boxes/";
  std::filesystem::create_directories(folder);
  for (auto language :
       {platform::resources::Language::English, platform::resources::Language::Japanese}) {
    UseLanguage(language);
    const char* name = LanguageName(language);
    for (uint32_t title : {IDS_TITLE, IDS_TITLE_OEM}) {
      for (uint32_t text : {0u, uint32_t(IDS_NOT_TARGET), uint32_t(IDS_GET_INFO_FAILED)}) {
        const platform::ui::MessageBoxRequest request{
            text != 0 ? LoadProgramString(text) : "x", LoadProgramString(title),
            platform::ui::MB_OK | platform::ui::MB_ICONERROR | platform::ui::MB_TOPMOST};
        const auto box = platform::ui::make_message_box(request);
        box->show();  // the box takes its size as it shows
        EXPECT_GE(box->width(), TitleBarNeeds(*box))
            << name << " \"" << request.caption << "\" over \"" << request.text << "\"";
        const std::string path =
            folder + std::to_string(title) + "-" + std::to_string(text) + "-" + name + ".png";
        EXPECT_TRUE(box->grab().save(QString::fromStdString(path))) << path;
        box->hide();
      }
    }
  }
}

}  // namespace
}  // namespace gui_testing
