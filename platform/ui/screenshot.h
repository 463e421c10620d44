#pragma once
// Renders a created dialog (hidden or shown) to a PNG file, for tests and reviews.
#include <string>

class QImage;

namespace platform::ui {

class Dialog;

QImage render_dialog(const Dialog& dialog);
bool save_dialog_png(const Dialog& dialog, const std::string& path);

}  // namespace platform::ui
