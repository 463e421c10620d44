#pragma once
// The widgets that stand for a template's controls, and the text, limit and check operations
// that differ by kind of control.
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/resource_types.h"
#include "platform/ui/edit_limit.h"

class QWidget;

namespace platform::ui {

enum class ControlType {
  Label,
  ValueLabel,
  Line,
  GroupBox,
  Edit,
  CheckBox,
  Radio,
  Combo,
  List,
  Button,
  Picture,
  Tree
};

struct ControlEntry {
  int id = 0;
  ControlType type = ControlType::Label;
  uint32_t style = 0;
  QWidget* widget = nullptr;
  int group = 0;  // the WS_GROUP range the control lies in
};

ControlType classify(const resources::ControlTemplate& c);

// Creates the widget under `parent` at the template's place (pixels from dialog units).
QWidget* build_control(const resources::ControlTemplate& c, ControlType type, QWidget* parent);

// Resolves a picture's image, named in the template by name or by bitmap/icon id (0 when by
// name); set by the program that owns the resources. Without one, pictures start empty.
using ImageLoader = std::function<QPixmap(const std::string& name, int32_t image_id)>;
void set_image_loader(ImageLoader loader);

QString control_text(const ControlEntry& c);
void set_control_text(const ControlEntry& c, const QString& text);
void set_edit_limit(const ControlEntry& c, int bytes);
int edit_limit(const ControlEntry& c);

}  // namespace platform::ui
