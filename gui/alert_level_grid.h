#pragma once
// The "Alert Level" section that ends the mail and SNMP alert pages: the level drop-down list
// and one grid row per sensor row that the BMC lists in its alert policies, with a check box per
// receiver and severity column. Filled from and stored into the program's policy table.
#include <array>
#include <cstdint>

#include "platform/ui/dialog.h"
#include "settings/sensor_lists.h"
#include "settings/settings_records.h"

inline constexpr int kAlertGridRows = 48;
// One grid row's ids per list, zero-terminated.
using AlertGridIds = std::array<int, kAlertGridRows + 1>;

enum AlertGridKind : int { ALERT_GRID_MAIL = 0, ALERT_GRID_SNMP = 1 };

class AlertLevelGrid {
 public:
  AlertLevelGrid(platform::ui::Dialog* page, AlertGridKind kind);

  // Row labels, the mail page's severity labels and every check box, zero-terminated.
  const int* AllIds() const { return m_all.data(); }
  const AlertGridIds& RowLabels() const { return m_labels; }
  // The check boxes of one receiver table (mail 0 to 2, SNMP 0) and column (0 Error,
  // 1 Warning, 2 Information).
  const AlertGridIds& Checks(int receiver, int column) const { return m_checks[receiver][column]; }
  int LevelList() const { return m_levelList; }

  // The level list's items; once, at initialisation.
  void AddLevels();
  // Labels and check boxes from the policy table for the page's level (before the page's
  // controls are updated), surplus rows hidden, the group box and the scroll range fitted.
  void Fill(AlertPolicyEntry* table, const settings::SensorList& list, int level);
  // The level list on while any receiver is ticked; the boxes set by the chosen level.
  void LevelRule();
  // The level and the ticked receivers' flags into the policy data.
  void Store(AlertPolicyEntry* table, int rows, uint32_t* level);

 private:
  int ReceiverCount() const { return m_kind == ALERT_GRID_MAIL ? 3 : 1; }
  int TableOf(int receiver) const { return m_kind == ALERT_GRID_MAIL ? receiver : 3; }
  bool Ticked(int receiver) const;
  bool AnyTicked() const;
  void FitGroup(int shownRows);

  platform::ui::Dialog* m_page;
  AlertGridKind m_kind;
  int m_levelList, m_levelGroup, m_levelLabel;
  // The group box's height in the template: a load without rows shrinks it from there, not
  // from the height an earlier load left.
  int m_designedGroupHeight = 0;
  std::array<int, 3> m_receiverChecks;
  AlertGridIds m_labels{};
  std::array<AlertGridIds, 3> m_severityLabels{};
  std::array<std::array<AlertGridIds, 3>, 3> m_checks{};
  std::array<int, kAlertGridRows * 13 + 1> m_all{};
};

// Where the k-th grid row of a list stands in the sensor list: the k-th row whose flag for
// (table, column) is listed, or -1.
int AlertGridRow(const AlertPolicyEntry* table, int t, int column, int rows, int k);
