/*
 * Grabs a created dialog's window into an image and can write that as a PNG; a dialog without a
 * window gives a null image, and saving it returns false.
 */
#include "platform/ui/screenshot.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/ui/dialog.h"

namespace platform::ui {

QImage render_dialog(const Dialog& dialog) {
  QWidget* window = dialog.window();
  if (window == nullptr) return QImage();
  return window->grab().toImage();
}

bool save_dialog_png(const Dialog& dialog, const std::string& path) {
  const QImage image = render_dialog(dialog);
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

}  // namespace platform::ui
