// The toolkit's own texts follow the interface's language: a message box's Cancel and the folder
// chooser's labels are Japanese in a Japanese interface and English again after it.
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/tests/ui_fixture.h"
#include "platform/ui/toolkit_language.h"

using namespace platform::ui;
using platform::resources::Language;

namespace {

class ToolkitLanguageTest : public UiTest {
 protected:
  void TearDown() override { use_toolkit_language(Language::English); }
};

QString cancel_button_text() {
  QMessageBox box;
  return box.addButton(QMessageBox::Cancel)->text();
}

TEST_F(ToolkitLanguageTest, MessageBoxesAndTheFolderChooserSpeakTheInterfaceLanguage) {
  ASSERT_TRUE(use_toolkit_language(Language::Japanese));
  EXPECT_EQ(cancel_button_text().toStdString(), "キャンセル");
  for (const char* text : {"Look in:", "Directory:", "&Choose"}) {
    EXPECT_NE(QCoreApplication::translate("QFileDialog", text), QString::fromUtf8(text)) << text;
  }
  // Loading a language twice keeps one translation, and English drops it.
  ASSERT_TRUE(use_toolkit_language(Language::Japanese));
  ASSERT_TRUE(use_toolkit_language(Language::English));
  EXPECT_EQ(cancel_button_text().toStdString(), "Cancel");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Look in:");
}

}  // namespace
