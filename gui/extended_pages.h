#pragma once
// The extended function branch of the settings tree (high-end machines): the group page and
// three pages of switches, each with its current value and its value after the next reboot.
#include <cstdint>
#include <vector>

#include "gui/settings_page.h"
#include "settings/settings_records.h"

class CExtended_Functionality : public CSettingsPage {
 public:
  CExtended_Functionality();
};

// One switch: its current-value text, the first of its two radios, its record field, and the
// words of its values 0 and 1 (none: "Enable" and "Disable" of the string table).
template <typename Rec>
struct ExtendedRow {
  int current;
  int radio;  // the first of the pair; the second has the next id
  uint32_t Rec::*field;
};

template <typename Rec>
class CExtendedSettingsPage : public CSettingsPage {
 public:
  // recs: the current, after-reboot and default blocks; the page's controls are firstId to
  // lastId.
  CExtendedSettingsPage(int templateId, Rec* recs, std::vector<ExtendedRow<Rec>> rows, int firstId,
                        int lastId);

 private:
  void ShowRadios(int block);

  Rec* m_recs;
  std::vector<ExtendedRow<Rec>> m_rows;
};

class CExtended_Functionality_Fault_Handling : public CExtendedSettingsPage<BmcExtFaultRec> {
 public:
  CExtended_Functionality_Fault_Handling();
};

class CExtended_Functionality_Diagnostics : public CExtendedSettingsPage<BmcExtDiagnosticsRec> {
 public:
  CExtended_Functionality_Diagnostics();
};

class CExtended_Functionality_Configuration : public CExtendedSettingsPage<BmcExtConfigRec> {
 public:
  CExtended_Functionality_Configuration();
};
