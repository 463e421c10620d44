#pragma once
// Helpers every settings page uses: label colours, scrolling of tall pages (also when Tab
// moves the focus out of view), the main dialog's Apply button, the digit test and moving a
// group of controls.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/message_list.h"
#include "platform/ui/constants.h"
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
// Moves every control of the zero-terminated list up by PIXELS.
void ShiftControlsUp(platform::ui::Dialog* page, const int* ids, int pixels);
// Moves them up together so that the first one's top is TOP.
void MoveControlsUp(platform::ui::Dialog* page, const int* ids, int top);

// Copies a page text into a record field, cut to the field without splitting a character; the
// rest of the field is cleared.
template <size_t N>
void PutField(char (&field)[N], const std::string& text) {
  size_t length = std::min(text.size(), N - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}

// A refused store (result 1) shows the validators' messages over the page, error icon, on top;
// the list is freed either way. Returns the result.
int ReportValidation(platform::ui::Dialog* page, int result, MessageList& list);

// A warning over the page: the program's text TEXTID under the program's title, on top.
void WarnOverPage(platform::ui::Dialog* page, uint32_t textId);
// A question over the page with OK and Cancel (Cancel the default unless DEFAULTBUTTON says
// otherwise); true when the answer is OK.
bool AskOverPage(platform::ui::Dialog* page, uint32_t textId,
                 uint32_t defaultButton = platform::ui::MB_DEFBUTTON2);

// WM_PAGE_ENABLE: every control of the zero-terminated list on (wParam 1) or off.
void HandlePageEnable(platform::ui::Dialog* page, const int* all);

// Colours a page's caption labels and "[Required]" marks as they paint.
void ColorLabels(int id, platform::ui::ColorContext& dc, std::initializer_list<int> captions,
                 std::initializer_list<int> required);
