/*
 * Loads pixmaps from the images in the program's module and hands the UI layer a loader for them.
 * An id of 0 or an image not found gives a null pixmap.
 */
#include "gui/program_images.h"

#include "platform/module.h"
#include "platform/ui/controls.h"

namespace {

QPixmap Load(int id, bool icon) {
  QPixmap pixmap;
  if (const auto* image = platform::find_image(platform::program_module(), id, icon)) {
    pixmap.loadFromData(image->data, static_cast<uint>(image->size));
  }
  return pixmap;
}

}  // namespace

void InstallProgramImages() {
  platform::ui::set_image_loader(
      [](const std::string&, int32_t id) { return id != 0 ? Load(id, false) : QPixmap(); });
}

QPixmap ProgramIcon(int id) { return Load(id, true); }
