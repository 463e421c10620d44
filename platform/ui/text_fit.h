#pragma once
// Whether a template's texts fit their controls, measured with the font the dialog layer gives
// the template: statics (wrapped to their width, within their height), check boxes, radio
// buttons, group box titles and push buttons; and whether the text of a static, check box or
// radio button runs into another control shown beside it (a label under a "[Required]" mark) or
// across the border of a group box, and whether a label that is no sentence wraps inside a word.
#include <string>
#include <vector>

#include "platform/resource_types.h"

namespace platform::ui {

struct TextOverflow {
  int id = 0;  // the control's id (-1 for an unnamed static)
  std::string text;
  int needed_width = 0;   // pixels the text needs (one line, or its widest wrapped line)
  int width = 0;          // pixels the control offers
  int needed_height = 0;  // statics: pixels the wrapped text needs
  int height = 0;
  bool breaks_word = false;    // a label that wraps between two letters of one word
  bool runs_into = false;      // the text fits its own control but covers control `other`
  bool crosses_group = false;  // the text lies across the border of group box `other`
  int other = 0;
};

std::vector<TextOverflow> text_overflows(const resources::DialogTemplate& tmpl);

class Dialog;
// The same for a dialog as it is shown: the texts its code set (current values, notes by machine
// class) where it put its controls; hidden controls are left out.
std::vector<TextOverflow> text_overflows(const Dialog& dialog);

// "id 1234 \"text\" needs W x H px, has W x H px", "... runs into id 1235" or
// "... crosses the border of group id 1236"
std::string describe(const TextOverflow& overflow);

}  // namespace platform::ui
