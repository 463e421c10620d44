#pragma once
// Dialog units to pixels, and template fonts to installed fonts.
//
// The program's pixel figures (a page area of 485 x 430 px; scroll steps of 150 px)
// were taken on the original's screen, where a dialog unit of the templates' fonts came to
// about 1.75 px both ways. One fixed factor keeps those figures meaningful whatever font the
// machine has, so layout never depends on font metrics.
#include <QFont>
#include <QRect>
#include <string>

namespace platform::ui {

// 7/4 px per dialog unit, rounded half away from zero.
int dlu_to_px(int dlu);
QRect dlu_rect_to_px(int x, int y, int cx, int cy);

// The installed family that stands in for a template's face name: a Latin serif with the
// original's metrics for "Times New Roman", a Japanese gothic for the Japanese faces.
std::string installed_family(const std::string& template_face);

// The template's font: mapped family, size in points at 96 dpi as a pixel size (so offscreen
// rendering looks like the original's screen).
QFont template_font(const char* face, int points);

}  // namespace platform::ui
