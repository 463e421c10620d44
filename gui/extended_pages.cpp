/*
 * Drives the three switch pages through one template, which works on an array of records indexed
 * by block: current, after the next reboot, default. Each page's constructor supplies only a table
 * of rows, its record array and the id range of its controls. Showing a page copies the current
 * block into texts and the next block into radios; the default message reloads the radios alone,
 * and storing copies the radios back into the next block. The main dialog sends the store message
 * first and writes the settings only after the user confirms, so the record is the hand-over point
 * between page and write.
 */
#include "gui/extended_pages.h"

#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/extended_configuration_ids.h"
#include "gui/resources/ids/extended_diagnostics_ids.h"
#include "gui/resources/ids/extended_fault_handling_ids.h"
#include "gui/resources/ids/extended_ids.h"
#include "gui/resources/orrin_ids.h"

using namespace platform::ui;

namespace {}  // namespace

CExtended_Functionality::CExtended_Functionality() : CSettingsPage(IDD_EXTENDED) {}

// The handlers run long after the constructor returns, so they read the rows from m_rows and
// capture the two ids by value.
template <typename Rec>
CExtendedSettingsPage<Rec>::CExtendedSettingsPage(int templateId, Rec* recs,
                                                  std::vector<ExtendedRow<Rec>> rows, int firstId,
                                                  int lastId)
    : CSettingsPage(templateId), m_recs(recs), m_rows(std::move(rows)) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    // The current value reads as the radio of that value, in the page's language.
    for (const ExtendedRow<Rec>& row : m_rows) {
      const uint32_t value = m_recs[kCurrentBlock].*row.field;
      // The caption of the matching radio serves as the text: an frb2 value of 1 shows the caption
      // of IDC_FRB2_MONITORING_ENABLE + 1, the second radio. A value of 2 or more leaves the text
      // empty.
      set_text(row.current, value <= 1 ? get_text(row.radio + static_cast<int>(value)) : "");
    }
    ShowRadios(kNextBlock);
    return 0;
  });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    // Only the radios change here; the next block keeps its values until a store.
    ShowRadios(kDefaultBlock);
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) -> intptr_t {
    // A pair without a choice (the BMC sent neither value) keeps its value.
    for (const ExtendedRow<Rec>& row : m_rows) {
      const int index = get_radio(row.radio);
      if (index >= 0) m_recs[kNextBlock].*row.field = index == 0 ? 0 : 1;
    }
    // Apply gives up on any result other than 0, so 0 lets it go on to the confirmation.
    return 0;
  });
  on_message(WM_PAGE_ENABLE, [this, firstId, lastId](uintptr_t wparam, intptr_t) -> intptr_t {
    for (int id = firstId; id <= lastId; ++id) {
      // The range may contain ids that the template does not use, hence the check.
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

// The member definitions live in this source file, so each record type needs its instantiation
// here; a page with a new record type would not link without one.
template class CExtendedSettingsPage<BmcExtFaultRec>;
template class CExtendedSettingsPage<BmcExtDiagnosticsRec>;
template class CExtendedSettingsPage<BmcExtConfigRec>;

// Value 0 belongs to the first radio, so here 0 means boot or enable and 1 the opposite. The last
// argument must stay the highest control id of the page, or controls beyond it are not greyed when
// a load fails.
CExtended_Functionality_Fault_Handling::CExtended_Functionality_Fault_Handling()
    : CExtendedSettingsPage(
          IDD_EXTENDED_FAULT_HANDLING, g_bmcExtFaultRec,
          {{IDC_DEGRADED_SERVER_BOOT_POLICY_VALUE, IDC_DEGRADED_SERVER_BOOT_POLICY_BOOT,
            &BmcExtFaultRec::degradedBoot},
           {IDC_FAILING_UNIT_REMOVAL_VALUE, IDC_FAILING_UNIT_REMOVAL_ENABLE,
            &BmcExtFaultRec::failingUnit},
           {IDC_FRB2_MONITORING_VALUE, IDC_FRB2_MONITORING_ENABLE, &BmcExtFaultRec::frb2}},
          IDC_FAULT_HANDLING_GROUP, IDC_FRB2_MONITORING_DISABLE) {}

CExtended_Functionality_Diagnostics::CExtended_Functionality_Diagnostics()
    : CExtendedSettingsPage(IDD_EXTENDED_DIAGNOSTICS, g_bmcExtDiagnosticsRec,
                            {{IDC_PERIODIC_DIAGNOSIS_VALUE, IDC_PERIODIC_DIAGNOSIS_ENABLE,
                              &BmcExtDiagnosticsRec::periodicDiagnosis}},
                            IDC_DIAGNOSTICS_GROUP, IDC_PERIODIC_DIAGNOSIS_DISABLE) {}

// The same 0 and 1 select between two named modes here: sparePcie 0 is static and 1 is dynamic.
CExtended_Functionality_Configuration::CExtended_Functionality_Configuration()
    : CExtendedSettingsPage(
          IDD_EXTENDED_CONFIGURATION, g_bmcExtConfigRec,
          {{IDC_MASTER_CLOCK_MODULE_VALUE, IDC_MASTER_CLOCK_MODULE_CLOCK1,
            &BmcExtConfigRec::masterClk},
           {IDC_SPARE_PCIE_CONFIGURATION_MODE_VALUE, IDC_SPARE_PCIE_CONFIGURATION_MODE_STATIC,
            &BmcExtConfigRec::sparePcie}},
          IDC_CONFIGURATION_GROUP, IDC_SPARE_PCIE_CONFIGURATION_MODE_DYNAMIC) {}
