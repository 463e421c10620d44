#pragma once
// Helpers every settings page uses: label colours, scrolling of tall pages (also when Tab
// moves the focus out of view), the main dialog's Apply button, the digit test and moving a
// group of controls.
#include "platform/ui/dialog.h"

// Label colour types: group captions and section titles, and the "[Required]" marks.
enum LabelColor : int { LABEL_CAPTION = 0, LABEL_REQUIRED = 1 };

void SetLabelTextColor(platform::ui::ColorContext& dc, int type);

constexpr int SB_VERT = 1;
// One step of every line and page command, in pixels.
constexpr int kScrollStep = 150;
bool ScrollPage(platform::ui::Dialog* page, int bar, int code);
// Scroll range of a tall page once it has its size: the designed height beyond the client
// area plus the page's margin; a tenth of it per page.
void SetTallPageRange(platform::ui::Dialog* page, int designedHeight, int margin);
void AutoScrollOnTab(platform::ui::Dialog* page, const platform::ui::Message& message);

void EnableApplyButton(platform::ui::Dialog* page, int enable);
int HasNonDigit(const char* text);
void MoveControlsUp(platform::ui::Dialog* page, const int* ids, int top);
