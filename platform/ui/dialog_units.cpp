/*
 * Scales template lengths to pixels and looks face names up in a constant table of font families,
 * which template_font() combines with a point-to-pixel conversion. No state is kept, so calls may
 * come in any order.
 */
#include "platform/ui/dialog_units.h"

#include <cmath>
#include <string_view>

namespace platform::ui {
namespace {

struct FaceMapping {
  std::string_view face;
  std::string_view family;
};

constexpr FaceMapping kFaces[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    // The Japanese templates name the shell's dialog face or a gothic; all map to one gothic.
    {"MS Shell Dlg", "IPAGothic"},
    {"MS Shell Dlg 2", "IPAGothic"},
    {"MS UI Gothic", "IPAGothic"},
    {"MS Gothic", "IPAGothic"},
    {"MS PGothic", "IPAGothic"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
     "IPAGothic"},  // MS Gothic in full-width letters
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
     "IPAGothic"},
    {"Meiryo", "IPAGothic"},
    {"Meiryo UI", "IPAGothic"},
};

}  // namespace

int dlu_to_px(int dlu) { return static_cast<int>(std::lround(dlu * 7.0 / 4.0)); }

// Each figure is rounded on its own, so edges can drift by a pixel: x=2, cx=2 ends at 4+4=8, while
// dlu_to_px(4) gives 7.
QRect dlu_rect_to_px(int x, int y, int cx, int cy) {
  return QRect(dlu_to_px(x), dlu_to_px(y), dlu_to_px(cx), dlu_to_px(cy));
}

std::string installed_family(const std::string& template_face) {
  // The match is exact, case included; an unlisted face gets the fallback below.
  for (const FaceMapping& m : kFaces) {
    if (m.face == template_face) return std::string(m.family);
  }
  return "Liberation Sans";
}

QFont template_font(const char* face, int points) {
  QFont font(QString::fromStdString(installed_family(face != nullptr ? face : "")));
  // 9 points give 12 px and 8 give 10.67, rounded to 11; a size of zero or less counts as 8
  // points.
  font.setPixelSize(static_cast<int>(std::lround((points > 0 ? points : 8) * 96.0 / 72.0)));
  font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
  return font;
}

}  // namespace platform::ui
