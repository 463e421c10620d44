// A Japanese dialog rendered offscreen shows its characters: the mapped font has the glyphs,
// and the rendered label holds ink where the text is.
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/dialog.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/tests/sample_templates.h"
#include "platform/ui/tests/ui_fixture.h"

using namespace platform::ui;
using namespace sample;

namespace {

using ScreenshotTest = UiTest;

// Reviewers look at the pictures: HALWICK_SCREENSHOTS names a folder to keep them in.
void keep_for_review(const std::string& path) {
  // With the variable unset nothing is copied, so an ordinary run leaves no pictures behind.
  const char* keep = std::getenv("HALWICK_SCREENSHOTS");
  if (keep == nullptr) return;
  std::filesystem::create_directories(keep);
  // Overwriting is needed for repeated runs, as copy_file otherwise throws when the target exists.
  // Only the file name is kept, so each picture needs a name of its own.
  std::filesystem::copy_file(path,
                             std::filesystem::path(keep) / std::filesystem::path(path).filename(),
                             std::filesystem::copy_options::overwrite_existing);
}

// Counts pixels with a grey value under 100. QRect's bottom and right are the last row and column
// inside the area, hence <= in both loops; an empty rectangle gives 0. The area must lie within
// the image.
int dark_pixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 100) ++n;
    }
  }
  return n;
}

TEST_F(ScreenshotTest, JapaneseDialogRendersItsCharactersToPng) {
  Dialog status(kStatusJapanese);
  ASSERT_TRUE(status.create(nullptr));
  auto* label = qobject_cast<QLabel*>(status.control(kStatusText));
  ASSERT_NE(label, nullptr);
  const QString text = label->text();
  ASSERT_EQ(text.toStdString(), "パラメータを読み込んでいます。");

  EXPECT_EQ(QFontInfo(label->font()).family(), "IPAGothic");
  const QRawFont raw = QRawFont::fromFont(label->font());
  const QFontMetrics metrics(label->font());
  // QRawFont stands for one physical font, so a glyph borrowed from a fallback font does not
  // count. Going by single QChar works because none of these characters needs a surrogate pair.
  for (QChar c : text) {
    EXPECT_TRUE(raw.supportsCharacter(c))
        << "no glyph for U+" << std::hex << static_cast<int>(c.unicode());
    EXPECT_TRUE(metrics.inFont(c));
  }

  const std::string path = sysroot_.file("status-ja.png");
  ASSERT_TRUE(save_dialog_png(status, path));
  const QImage png(QString::fromStdString(path));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(427, 102));  // 244 x 58 units
  // The label starts at 25 by 15 units, about 44 by 26 pixels, so the 40 by 20 corner checked
  // below lies clear of it and must hold no dark pixel.
  const QRect text_area = label->geometry();
  EXPECT_GT(dark_pixels(png, text_area), 100) << "the label's characters are drawn";
  EXPECT_EQ(dark_pixels(png, QRect(0, 0, 40, 20)), 0) << "and nothing outside it";

  keep_for_review(path);
}

TEST_F(ScreenshotTest, PagesWithEveryControlRenderInBothLanguages) {
  for (const auto* tmpl : {&kPageEnglish, &kPageJapanese}) {
    Dialog page(*tmpl);
    ASSERT_TRUE(page.create(nullptr));
    // This label has no text in the template, so the ink check below would fail without it.
    page.set_text(kMacValue, "00:19:99:AB:CD:EF");
    page.set_radio(kEnable, 0);
    page.set_check(kDhcp, 1);
    page.combo_add(kInterval, tmpl == &kPageEnglish ? "Daily" : "毎日");
    page.combo_select(kInterval, 0);
    // The inner call runs first and returns the new item, which is then expanded.
    page.tree_expand(kPageTree, page.tree_insert(kPageTree, "BMC", 1));
    const std::string path = sysroot_.file(tmpl == &kPageEnglish ? "page-en.png" : "page-ja.png");
    ASSERT_TRUE(save_dialog_png(page, path));
    const QImage png(QString::fromStdString(path));
    EXPECT_EQ(png.size(), QSize(481, 607));
    // The bar is lower than for the status text, as some of these texts are only a few characters
    // long; "有効" has two.
    for (int id : {kHostLabel, kEnable, kDhcp, kReset, kMacValue}) {
      EXPECT_GT(dark_pixels(png, page.control_rect(id)), 10)
          << "control " << id << " shows its text";
    }
    keep_for_review(path);
  }
}

}  // namespace
