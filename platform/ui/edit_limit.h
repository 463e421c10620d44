#pragma once
// The input limit and digit rule of edit controls, as a pure function over the text before and
// after a user's edit. Limits count bytes of the UTF-8 text (the records' fields are byte
// arrays), a newline of a multi-line edit counts as the two bytes of CR LF, and a clipped
// insertion never splits a character. Text set by the program is never passed through here.
#include <QString>

namespace platform::ui {

struct EditRule {
  int byte_limit = 0;        // 0: no limit
  bool digits_only = false;  // an insertion holding anything but 0-9 is refused whole
  bool multi_line = false;
};

struct ClippedEdit {
  QString text;
  int cursor = 0;        // where the caret goes: after what was kept of the insertion
  bool changed = false;  // false: the user's edit stands as typed
};

int edit_byte_length(const QString& text, bool multi_line);

ClippedEdit clip_user_edit(const QString& before, const QString& after, const EditRule& rule);

}  // namespace platform::ui
