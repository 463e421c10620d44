// Dialog units and template fonts.
#include <QFontInfo>

#include "platform/ui/dialog_units.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;

namespace {

TEST(DialogUnitsTest, OneFixedFactorKeepsTheProgramsPixelFigures) {
  struct Case {
    int dlu, px;
  };
  // 275 units wide pages fill the 485 px page area; halves round away from zero.
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{4, 7}, Case{18, 32}, Case{275, 481},
                       Case{347, 607}, Case{-2, -4}}) {
    EXPECT_EQ(dlu_to_px(c.dlu), c.px) << c.dlu;
  }
  // Position and size go through the same factor, 7/4: 7 gives 12.25 and so 12, 261 gives 456.75
  // and so 457, 60 gives exactly 105.
  EXPECT_EQ(dlu_rect_to_px(7, 7, 261, 60), QRect(12, 12, 457, 105));
}

using FontTest = UiTest;

TEST_F(FontTest, TemplateFacesMapToInstalledFonts) {
  struct Case {
    const char* face;
    int points;
    const char* family;
    int pixels;
  };
  // At 96 pixels to the inch 9 points make 12 pixels, and 8 points make 10.67, which rounds to 11.
  for (const Case& c :
       {Case{"Times New Roman", 9, "Liberation Serif", 12},
        Case{"Times New Roman", 8, "Liberation Serif", 11},
        Case{"MS Shell Dlg", 8, "IPAGothic", 11}, Case{"MS UI Gothic", 9, "IPAGothic", 12},
        Case{"ＭＳ ゴシック", 9, "IPAGothic", 12}}) {
    // QFontInfo reports the font that was matched, not the one requested, so a family that is not
    // installed shows up here as a mismatch.
    const QFontInfo info(template_font(c.face, c.points));
    EXPECT_EQ(info.family(), c.family) << c.face;
    EXPECT_EQ(info.pixelSize(), c.pixels) << c.face;
  }
}

}  // namespace
