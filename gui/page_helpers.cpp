/*
 * Does the shared work of the settings pages: scrolling, enabling, moving and colouring controls,
 * and showing message boxes under the program's title. SetTallPageRange gives a tall page its
 * range, then ScrollPage turns scroll commands into a clamped position and shifts the client to
 * match. AutoScrollOnTab moves nothing itself but sends the page WM_VSCROLL, so the page has to
 * answer that message. Control lists are arrays of ids ended by 0.
 */
#include "gui/page_helpers.h"

#include "gui/desktop_facts.h"
#include "gui/page_protocol.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

void SetLabelTextColor(ColorContext& dc, int type) {
  if (type == LABEL_CAPTION) dc.set_text_color(0, 0, 192);
  if (type == LABEL_REQUIRED) dc.set_text_color(224, 0, 0);
}

// True means the command asked for a move, even if the clamp then left the position unchanged.
// Another bar, an unknown code or a zero delta gives false.
bool ScrollPage(Dialog* page, int bar, int code) {
  ScrollInfo info;
  if (bar != SB_VERT || !page->get_scroll_info(info)) return false;
  // The highest position: max 320 with page 32 gives 289.
  const int limit = info.max - info.page + 1;
  const int position = info.pos;
  int delta = 0;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
      delta = -kScrollStep;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      delta = kScrollStep;
      break;
    case SB_THUMBTRACK:
      // The thumb reports an absolute position, turned into a difference so that one clamp serves
      // all codes.
      delta = info.track_pos - position;
      break;
    case SB_TOP:
      delta = -position;
      break;
    case SB_BOTTOM:
      delta = limit - position;
      break;
    default:
      break;
  }
  if (delta == 0) return false;
  int next = position + delta;
  if (next < 0) next = 0;
  if (next > limit) next = limit;
  if (next == position) return true;
  info.pos = next;
  page->set_scroll_info(info);
  page->scroll_client(position - next);
  return true;
}

void SetTallPageRange(Dialog* page, int designedHeight, int margin) {
  // A design of 900 pixels in a client of 600 with margin 20 gives max 320 and page 32.
  const int hidden = designedHeight > page->client_rect().height()
                         ? designedHeight - page->client_rect().height()
                         : 0;
  ScrollInfo info;
  info.min = 0;
  info.max = hidden + margin;
  info.page = info.max / 10;
  info.pos = 0;
  page->set_scroll_info(info);
}

void AutoScrollOnTab(Dialog* page, const Message& message) {
  if (message.message != WM_KEYDOWN || message.wparam != VK_TAB) return;
  ScrollInfo info;
  const int focus = page->focus_id();
  if (focus == 0 || !page->get_scroll_info(info)) return;
  // Measured anew on each call, as a scroll message can move the control between two turns of the
  // loops below.
  auto bottom = [&] { return page->control_rect(focus).bottom() + 1; };
  auto position = [&] {
    page->get_scroll_info(info);
    return info.pos;
  };
  const int clientBottom = page->client_rect().bottom() + 1;
  if (bottom() < position()) {
    // The limit of 20 turns ends the loop when scrolling can no longer change the outcome.
    for (int i = 0; i < 20 && bottom() < position(); ++i) {
      page->send_message(WM_VSCROLL, SB_PAGEUP, 0);
    }
  } else if (bottom() >= clientBottom) {
    for (int i = 0; i < 20 && bottom() >= clientBottom; ++i) {
      const int pos = position();
      if (pos < bottom()) {
        page->send_message(WM_VSCROLL, SB_PAGEDOWN, 0);
      } else if (pos > bottom()) {
        page->send_message(WM_VSCROLL, SB_PAGEUP, 0);
      } else {
        break;
      }
    }
  }
}

void EnableApplyButton(Dialog* page, int enable) {
  if (page->parent() != nullptr) page->parent()->enable(IDC_APPLY, enable != 0);
}

// Empty text gives 0, so callers that need a value must test for it separately; a sign or space
// gives 1.
int HasNonDigit(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 1;
  }
  return 0;
}

void ShiftControlsUp(Dialog* page, const int* ids, int pixels) {
  if (pixels == 0) return;
  for (const int* id = ids; *id != 0; ++id) {
    QRect rect = page->control_rect(*id);
    rect.moveTop(rect.top() - pixels);
    page->move_control(*id, rect);
  }
}

// The first control sets the distance for the whole list: from top 240 to 200, all move up 40 and
// keep their spacing.
void MoveControlsUp(Dialog* page, const int* ids, int top) {
  if (ids == nullptr || ids[0] == 0) return;
  ShiftControlsUp(page, ids, page->control_rect(ids[0]).top() - top);
}

int ReportValidation(Dialog* page, int result, MessageList& list) {
  if (result == 1) {
    message_box(page, list != nullptr ? list : "", TitleText(), MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  // Freed only after the box has closed, since the box shows the list's own text.
  free_MessageList(&list);
  return result;
}

void WarnOverPage(Dialog* page, uint32_t textId) {
  message_box(page, LoadProgramString(textId), TitleText(), MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

bool AskOverPage(Dialog* page, uint32_t textId, uint32_t defaultButton) {
  return message_box(page, LoadProgramString(textId), TitleText(),
                     MB_OKCANCEL | MB_ICONQUESTION | defaultButton | MB_TOPMOST) == IDOK;
}

// The handler keeps the pointer, not a copy, so the id array must live as long as the page.
void HandlePageEnable(Dialog* page, const int* all) {
  page->on_message(WM_PAGE_ENABLE, [page, all](uintptr_t wparam, intptr_t) -> intptr_t {
    page->enable_list(all, wparam == 1);
    return 0;
  });
}

// An id in both lists gets the caption colour, and one in neither keeps its colour.
void ColorLabels(int id, ColorContext& dc, std::initializer_list<int> captions,
                 std::initializer_list<int> required) {
  if (std::find(captions.begin(), captions.end(), id) != captions.end()) {
    SetLabelTextColor(dc, LABEL_CAPTION);
  } else if (std::find(required.begin(), required.end(), id) != required.end()) {
    SetLabelTextColor(dc, LABEL_REQUIRED);
  }
}
