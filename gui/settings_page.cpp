/*
 * Builds a page on its template and routes wheel turns through WM_VSCROLL, so bar and wheel share
 * one scrolling path.
 */
#include "gui/settings_page.h"

#include "gui/page_helpers.h"
#include "gui/program_templates.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

CSettingsPage::CSettingsPage(int templateId) : Dialog(ProgramTemplate(templateId)) {
  on_message(WM_VSCROLL, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    ScrollPage(this, SB_VERT, low_word(wparam));
    return 0;
  });
  on_message(WM_MOUSEWHEEL, [this](uintptr_t wparam, intptr_t) -> intptr_t {
    // Signed on purpose: 0xFF88 must read as -120 to scroll down.
    const auto delta = static_cast<int16_t>(high_word(wparam));
    send_message(WM_VSCROLL, delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return 0;
  });
}
