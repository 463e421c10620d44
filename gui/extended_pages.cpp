#include "gui/extended_pages.h"

#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/orrin_ids.h"

using namespace platform::ui;

namespace {

}  // namespace

CExtended_Functionality::CExtended_Functionality() : CSettingsPage(10000) {}

template <typename Rec>
CExtendedSettingsPage<Rec>::CExtendedSettingsPage(int templateId, Rec* recs,
                                                  std::vector<ExtendedRow<Rec>> rows, int firstId,
                                                  int lastId)
    : CSettingsPage(templateId), m_recs(recs), m_rows(std::move(rows)) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    // The current value reads as the radio of that value, in the page's language.
    for (const ExtendedRow<Rec>& row : m_rows) {
      const uint32_t value = m_recs[kCurrentBlock].*row.field;
      set_text(row.current, value <= 1 ? get_text(row.radio + static_cast<int>(value)) : "");
    }
    ShowRadios(kNextBlock);
    return 0;
  });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    ShowRadios(kDefaultBlock);
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) -> intptr_t {
    // A pair without a choice (the BMC sent neither value) keeps its value.
    for (const ExtendedRow<Rec>& row : m_rows) {
      const int index = get_radio(row.radio);
      if (index >= 0) m_recs[kNextBlock].*row.field = index == 0 ? 0 : 1;
    }
    return 0;
  });
  on_message(WM_PAGE_ENABLE, [this, firstId, lastId](uintptr_t wparam, intptr_t) -> intptr_t {
    for (int id = firstId; id <= lastId; ++id) {
      if (has_control(id)) enable(id, wparam == 1);
    }
    return 0;
  });
  on_ctl_color([firstId](int id, ColorContext& dc) { ColorLabels(id, dc, {firstId}, {}); });
}

// A value that is neither 0 nor 1 selects neither radio.
template <typename Rec>
void CExtendedSettingsPage<Rec>::ShowRadios(int block) {
  for (const ExtendedRow<Rec>& row : m_rows) {
    const uint32_t value = m_recs[block].*row.field;
    set_radio(row.radio, value <= 1 ? static_cast<int>(value) : -1);
  }
}

template class CExtendedSettingsPage<BmcExtFaultRec>;
template class CExtendedSettingsPage<BmcExtDiagnosticsRec>;
template class CExtendedSettingsPage<BmcExtConfigRec>;

CExtended_Functionality_Fault_Handling::CExtended_Functionality_Fault_Handling()
    : CExtendedSettingsPage(10007, g_bmcExtFaultRec,
                            {{10012, 10013, &BmcExtFaultRec::degradedBoot},
                             {10016, 10017, &BmcExtFaultRec::failingUnit},
                             {10020, 10021, &BmcExtFaultRec::frb2}},
                            10008, 10022) {}

CExtended_Functionality_Diagnostics::CExtended_Functionality_Diagnostics()
    : CExtendedSettingsPage(
          10023, g_bmcExtDiagnosticsRec,
          {{10028, 10029, &BmcExtDiagnosticsRec::periodicDiagnosis}}, 10024,
          10030) {}

CExtended_Functionality_Configuration::CExtended_Functionality_Configuration()
    : CExtendedSettingsPage(10031, g_bmcExtConfigRec,
                            {{10036, 10037, &BmcExtConfigRec::masterClk},
                             {10040, 10041, &BmcExtConfigRec::sparePcie}},
                            10032, 10042) {}
