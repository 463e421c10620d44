// Dialogs from templates: control kinds, pixel places, fonts, and the page area of a parent.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "platform/ui/constants.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

// A control's id and the rectangle it must have, in client pixels of its page.
struct Place {
  int id;
  QRect px;
};

struct Language {
  const char* name;
  const platform::resources::DialogTemplate* page;
  const char* family;
  std::vector<Place> places;
  const char* host_label;
  const char* enable_text;
};

// The two pages share their size but not their layout: kHost starts at x 140 in English and at x
// 158 in Japanese, where its label is given more room. A page built from the other language's
// template would fail on these places.
const Language kLanguages[] = {
    {"English",
     &kPageEnglish,
     "Liberation Serif",
     {{kNetworkGroup, {12, 12, 457, 105}},
      {kHost, {140, 32, 175, 21}},
      {kMacValue, {333, 32, 123, 21}},
      {kEnable, {25, 172, 88, 18}},
      {kPageTree, {315, 319, 154, 140}},
      {kEnd, {25, 578, 175, 14}}},
     "Host Name",
     "Enable"},
    {"Japanese",
     &kPageJapanese,
     "IPAGothic",
     {{kNetworkGroup, {12, 12, 457, 105}},
      {kHostLabel, {25, 35, 123, 14}},
      {kHost, {158, 32, 166, 21}},
      {kEnable, {25, 172, 88, 18}},
      {kEnd, {25, 578, 175, 14}}},
     "ホスト名",
     "有効"},
};

using BuildTest = UiTest;

TEST_F(BuildTest, EveryControlKindIsBuiltAtItsPixelPlaceInBothLanguages) {
  for (const Language& lang : kLanguages) {
    SCOPED_TRACE(lang.name);
    Dialog page(*lang.page);
    ASSERT_TRUE(page.create(nullptr));
    EXPECT_EQ(page.window_rect().size(), QSize(481, 607));
    // QFontInfo describes the font that is really used, not the one asked for, so these checks
    // need both families installed.
    EXPECT_EQ(QFontInfo(page.window()->font()).family(), lang.family);
    EXPECT_EQ(QFontInfo(page.window()->font()).pixelSize(), 12);  // 9 pt at 96 dpi

    for (const Place& p : lang.places)
      EXPECT_EQ(page.control_rect(p.id), p.px) << "control " << p.id;
    // In a Win32 template the height of a drop-down list takes in its opened part, so the closed
    // box must not copy it.
    const QRect combo = page.control_rect(kInterval);
    EXPECT_LT(combo.height(), 140) << "a closed drop-down list is one line high";

    EXPECT_NE(qobject_cast<QGroupBox*>(page.control(kNetworkGroup)), nullptr);
    EXPECT_EQ(page.get_text(kHostLabel), lang.host_label);
    auto* value = qobject_cast<QLabel*>(page.control(kMacValue));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(value->alignment() & Qt::AlignRight);
    EXPECT_EQ(qobject_cast<QLineEdit*>(page.control(kPassword))->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(page.control(kReadOnly))->isReadOnly());
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(page.control(kNotes)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(page.control(kDhcp)), nullptr);
    EXPECT_EQ(qobject_cast<QRadioButton*>(page.control(kEnable))->text().toStdString(),
              lang.enable_text);
    EXPECT_NE(qobject_cast<QRadioButton*>(page.control(kAuto)), nullptr) << "a Button-class radio";
    auto* interval = qobject_cast<QComboBox*>(page.control(kInterval));
    ASSERT_NE(interval, nullptr);
    EXPECT_FALSE(interval->isEditable());
    EXPECT_NE(qobject_cast<QPushButton*>(page.control(kReset)), nullptr);
    EXPECT_NE(qobject_cast<QLabel*>(page.control(kLed)), nullptr);
    EXPECT_NE(qobject_cast<QTreeWidget*>(page.control(kPageTree)), nullptr);
    EXPECT_FALSE(page.has_control(IDC_STATIC)) << "unnamed statics are not addressable";
  }
}

TEST_F(BuildTest, PageSitsInTheParentsPageAreaAndReportsRectsInClientCoordinates) {
  Dialog main(kMainEnglish);
  ASSERT_TRUE(main.create(nullptr));
  // Both figures fit a base unit of 7 by 14 pixels: 427 * 7 / 4 is 747.25 and gives 747, and 290 *
  // 14 / 8 is 507.5 and gives 508.
  EXPECT_EQ(main.client_rect().size(), QSize(747, 508));  // 427 x 290 units

  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(&main));
  EXPECT_FALSE(page.is_window_visible()) << "pages wait hidden until selected";
  // The height of 430 is chosen below the 607 pixels that the template needs, which brings up the
  // vertical scroll bar measured further down. The width of 485 exceeds the template's 481.
  page.move_window(QRect(240, 45, 485, 430));
  EXPECT_EQ(page.window_rect(), QRect(240, 45, 485, 430));
  EXPECT_EQ(page.window()->parentWidget(), main.client());
  EXPECT_FALSE(page.window()->isWindow()) << "a page is drawn inside its parent, not as a window";
  // The scroll bar takes its width off the client area, not off the controls' places.
  EXPECT_EQ(page.client_rect().height(), 430);
  EXPECT_LT(page.client_rect().width(), 485);
  // The same place as in the page without a parent, though this page sits at 240, 45: control
  // places count from the page's own client area.
  EXPECT_EQ(page.control_rect(kHost), QRect(140, 32, 175, 21));

  // A page reaches its parent's buttons by id, as the Apply enabler does.
  page.parent()->enable(kApply, false);
  EXPECT_FALSE(main.is_enabled(kApply));
}

TEST_F(BuildTest, TemplateStylesSetInitialStates) {
  using platform::resources::ControlKind;
  // Each row tests one source of a starting state: 10 carries WS_DISABLED, 11 lacks WS_VISIBLE,
  // and 12 becomes the default button through its kind, with no style bit for it.
  const platform::resources::ControlTemplate controls[] = {
      {ControlKind::EditText, 10, "", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 0, 40, 12, 0},
      {ControlKind::LText, 11, "hidden", "", WS_CHILD, 0, 0, 20, 40, 8, 0},
      {ControlKind::DefPushButton, 12, "OK", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, 14, 0},
  };
  // The template refers to the local array together with its count of 3, so the array has to live
  // as long as the template is in use, and a new row needs a new count.
  const platform::resources::DialogTemplate tmpl{1, 0, 0,   "t", "Times New Roman", 8,
                                                 0, 0, 100, 60,  controls,          3};
  Dialog d(tmpl);
  ASSERT_TRUE(d.create(nullptr));
  EXPECT_FALSE(d.is_enabled(10));
  EXPECT_FALSE(d.is_shown(11));
  // show_window is not called for this dialog, so is_shown tells the control's own state and not
  // whether it can be seen on the screen.
  EXPECT_TRUE(d.is_shown(12));
  EXPECT_EQ(d.default_button(), 12);

  // Window styles: the main dialog has a close and a minimise box, a status dialog neither.
  Dialog main(kMainEnglish), status(kStatusEnglish);
  ASSERT_TRUE(main.create(nullptr));
  ASSERT_TRUE(status.create(nullptr));
  EXPECT_TRUE(main.window()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(main.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(main.window()->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(status.window()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(status.window()->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(status.window()->windowFlags() & Qt::WindowTitleHint);
}

// A message box has a caption and a close box, and no box to maximise or minimise it.
TEST_F(BuildTest, MessageBoxesHaveNoMaximiseBox) {
  Qt::WindowFlags flags;
  // message_box blocks until the box is answered, so the look at it must be queued beforehand. The
  // zero timer fires inside the box's own event loop, copies the flags while the box exists, and
  // presses Escape, which ends the call with IDCANCEL.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    flags = box->windowFlags();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(message_box(nullptr, "Apply Configuration?", "Halwick", MB_OKCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
}

TEST_F(BuildTest, PicturesTakeTheirImagesFromTheResourceLoader) {
  std::vector<std::string> asked;
  // Installed before create(), because the page asks for its pictures while it is being built.
  // Each request is logged as name, slash and number.
  set_image_loader([&](const std::string& name, int32_t id) {
    asked.push_back(name + "/" + std::to_string(id));
    QPixmap lamp(16, 16);
    lamp.fill(Qt::green);
    return lamp;
  });
  Dialog page(kPageEnglish);
  ASSERT_TRUE(page.create(nullptr));
  // The loader refers to the local vector, so it is removed as soon as the page is built and
  // cannot reach later tests.
  set_image_loader(nullptr);
  // Exactly one entry: the page has one picture to load and asks for it once, by its number.
  EXPECT_EQ(asked, std::vector<std::string>{"/302"});
  auto* led = qobject_cast<QLabel*>(page.control(kLed));
  ASSERT_NE(led, nullptr);
  // The label must hold the lamp in its own 16 by 16 size, not stretched to the control.
  EXPECT_EQ(led->pixmap().size(), QSize(16, 16));
}

}  // namespace
