/*
 * Drives the grid of alert check boxes on a dialog page, in a mail form with checks per receiver
 * and an SNMP form with one shared set. AlertGridRow ties a grid position to a row of the policy
 * table, and both Fill and Store go through it, so they must be given the same table layout and
 * row count. Fill puts the table on screen, LevelRule applies the chosen level to the checks, and
 * Store reads the checks back. Fill leaves the ticks of a preset level alone, so LevelRule has to
 * run before Store for the preset to reach the table.
 */
#include "gui/alert_level_grid.h"

#include "gui/desktop_facts.h"
#include "gui/resources/ids/mail_alert_ids.h"
#include "gui/resources/ids/snmp_alert_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"

using namespace platform::ui;

namespace {

constexpr int kLevelCount = 4;
// The last entry of the level list: the checks are set by hand instead of by a preset.
constexpr int kSeparateSetting = 3;

// The first grid row's ids of each list; the rows below follow from a base of their own.
constexpr int kMailRowLabel = IDC_MAIL_ROW1;
constexpr int kMailSeverityLabels[3] = {IDC_MAIL_ROW1_ERROR, IDC_MAIL_ROW1_WARNING,
                                        IDC_MAIL_ROW1_INFORMATION};
// Used from the second row on, as base + k with k starting at 1.
constexpr int kMailSeverityBases[3] = {IDC_MAIL_ERROR_LABEL_BASE, IDC_MAIL_WARNING_LABEL_BASE,
                                       IDC_MAIL_INFORMATION_LABEL_BASE};
// By column, then receiver.
constexpr int kMailFirstChecks[3][3] = {
    {IDC_MAIL_ROW1_ERROR_TO1, IDC_MAIL_ROW1_ERROR_TO2, IDC_MAIL_ROW1_ERROR_TO3},
    {IDC_MAIL_ROW1_WARNING_TO1, IDC_MAIL_ROW1_WARNING_TO2, IDC_MAIL_ROW1_WARNING_TO3},
    {IDC_MAIL_ROW1_INFORMATION_TO1, IDC_MAIL_ROW1_INFORMATION_TO2, IDC_MAIL_ROW1_INFORMATION_TO3}};
constexpr int kMailCheckBase = IDC_MAIL_CHECK_BASE;
constexpr int kSnmpRowLabel = IDC_SNMP_ROW1;
constexpr int kSnmpFirstChecks[3] = {IDC_SNMP_ROW1_ERROR, IDC_SNMP_ROW1_WARNING,
                                     IDC_SNMP_ROW1_INFORMATION};
constexpr int kSnmpCheckBase = IDC_SNMP_CHECK_BASE;
// Distance between the id ranges of neighbouring check lists. A row index above it would run into
// the ids of the next list.
constexpr int kListSpan = 50;

// Preset pattern of levels 0 to 2: which columns are ticked.
bool Preset(int level, int column) { return column <= level; }

}  // namespace

// Finds the table row behind the k-th visible position of a column, or -1 when the column has
// fewer. Rows marked -2 take no position: with -2 in row 1 only, k = 1 gives row 2.
int AlertGridRow(const AlertPolicyEntry* table, int t, int column, int rows, int k) {
  int seen = -1;
  for (int row = 0; row < kAlertGridRows; ++row) {
    // The second bound keeps the index inside table t, as the tables lie one after another.
    if (row >= rows || row >= kAlertPolicyRows) continue;
    const int32_t* flags = table[t * kAlertPolicyRows + row].flags;
    if (flags == nullptr || flags[column] == -2) continue;
    if (++seen == k) return row;
  }
  return -1;
}

AlertLevelGrid::AlertLevelGrid(Dialog* page, AlertGridKind kind) : m_page(page), m_kind(kind) {
  const bool mail = kind == ALERT_GRID_MAIL;
  m_levelList = mail ? IDC_MAIL_ALERT_LEVEL : IDC_SNMP_ALERT_LEVEL;
  m_levelGroup = mail ? IDC_MAIL_ALERT_LEVEL_GROUP : IDC_SNMP_ALERT_LEVEL_GROUP;
  m_levelLabel = mail ? IDC_MAIL_ALERT_LEVEL_LABEL : IDC_SNMP_ALERT_LEVEL_LABEL;
  m_receiverChecks =
      mail ? std::array<int, 3>{IDC_TO_1_CHECK, IDC_TO_2_CHECK, IDC_TO_3_CHECK}
           : std::array<int, 3>{IDC_ALERT_RECEIVER_1_IP_CHECK, IDC_ALERT_RECEIVER_2_IP_CHECK,
                                IDC_ALERT_RECEIVER_3_IP_CHECK};
  size_t n = 0;
  for (int k = 0; k < kAlertGridRows; ++k) {
    m_labels[k] = (mail ? kMailRowLabel : kSnmpRowLabel) + k;
    m_all[n++] = m_labels[k];
    for (int c = 0; c < 3; ++c) {
      if (mail) {
        m_severityLabels[c][k] = k == 0 ? kMailSeverityLabels[c] : kMailSeverityBases[c] + k;
        m_all[n++] = m_severityLabels[c][k];
        for (int r = 0; r < 3; ++r) {
          // For warning (c = 1), the third receiver (r = 2) and k = 4 this is base + (3 + 2) * 50
          // + 4 = base + 254.
          m_checks[r][c][k] =
              k == 0 ? kMailFirstChecks[c][r] : kMailCheckBase + (c * 3 + r) * kListSpan + k;
          m_all[n++] = m_checks[r][c][k];
        }
      } else {
        // SNMP fills the checks of receiver 0 only, so loops over receivers must stop at
        // ReceiverCount().
        m_checks[0][c][k] = k == 0 ? kSnmpFirstChecks[c] : kSnmpCheckBase + c * kListSpan + k;
        m_all[n++] = m_checks[0][c][k];
      }
    }
  }
}

void AlertLevelGrid::AddLevels() {
  // The position in the list is the level itself, so the order of these strings must match Preset
  // and kSeparateSetting.
  for (int i = 0; i < kLevelCount; ++i)
    m_page->combo_add(m_levelList, LoadProgramString(IDS_LEVEL_ERROR + i));
}

bool AlertLevelGrid::Ticked(int receiver) const {
  return m_page->get_check(m_receiverChecks[receiver]) != 0;
}

bool AlertLevelGrid::AnyTicked() const {
  for (int r = 0; r < 3; ++r) {
    if (Ticked(r)) return true;
  }
  return false;
}

void AlertLevelGrid::Fill(AlertPolicyEntry* table, const settings::SensorList& list, int level) {
  // Labels follow column 0 of the first table, while the checks count rows per column. The two
  // line up only while -2 marks the same rows throughout.
  const int labelTable = TableOf(0);
  int shown = 0;
  for (int k = 0; k < kAlertGridRows; ++k) {
    const int row = AlertGridRow(table, labelTable, 0, list.count, k);
    if (row < 0) break;
    m_page->set_text(m_labels[k], LoadProgramString(static_cast<uint32_t>(list.rows[row].labelId)));
    shown = k + 1;
  }
  for (int r = 0; r < ReceiverCount(); ++r) {
    const int t = TableOf(r);
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kAlertGridRows; ++k) {
        const int row = AlertGridRow(table, t, c, list.count, k);
        if (row < 0) break;
        const int id = m_checks[r][c][k];
        const AlertPolicyEntry& entry = table[t * kAlertPolicyRows + row];
        if (entry.notSupported[c] == 1) {
          m_page->set_check(id, 0);
          m_page->show(id, false);
        } else if (level == kSeparateSetting) {
          // The flag is inverted: 0 means ticked.
          m_page->set_check(id, entry.flags[c] == 0 ? 1 : 0);
        }
      }
    }
  }
  for (int k = shown; k < kAlertGridRows; ++k) {
    m_page->show(m_labels[k], false);
    for (int c = 0; c < 3; ++c) {
      if (m_kind == ALERT_GRID_MAIL) m_page->show(m_severityLabels[c][k], false);
      for (int r = 0; r < ReceiverCount(); ++r) m_page->show(m_checks[r][c][k], false);
    }
  }
  FitGroup(shown);
}

// Figures in pixels of the page's client area, for the templates' layout of the grid.
void AlertLevelGrid::FitGroup(int shownRows) {
  const bool mail = m_kind == ALERT_GRID_MAIL;
  const bool japanese = IsJapaneseUi() != 0;
  QRect group = m_page->control_rect(m_levelGroup);
  // Kept from the first call, before the group is resized, because the heights for an empty grid
  // are taken from it.
  if (m_designedGroupHeight == 0) m_designedGroupHeight = group.height();
  int height = 0;
  int maximum = 0;
  if (shownRows > 0) {
    // QRect's bottom() is one pixel short of the real edge, hence the + 1.
    const int lastBottom = m_page->control_rect(m_labels[shownRows - 1]).bottom() + 1;
    const int labelBottom = m_page->control_rect(m_levelLabel).bottom() + 1;
    if (mail) {
      height = lastBottom - labelBottom + 120;
      maximum = lastBottom + (japanese ? 20 : 100);
    } else {
      height = lastBottom - labelBottom + (japanese ? 60 : 70);
      maximum = lastBottom - (japanese ? 300 : 280);
    }
  } else {
    const int listBottom = m_page->control_rect(m_levelList).bottom() + 1;
    if (mail) {
      height = m_designedGroupHeight - (japanese ? 2950 : 3700);
      maximum = listBottom + (japanese ? 0 : 100);
    } else {
      height = m_designedGroupHeight - (japanese ? 740 : 930);
      maximum = listBottom - (japanese ? 260 : 220);
    }
  }
  group.setHeight(height);
  m_page->move_control(m_levelGroup, group);
  ScrollInfo info;
  if (m_page->get_scroll_info(info)) {
    info.max = maximum;
    m_page->set_scroll_info(info);
  }
}

void AlertLevelGrid::LevelRule() {
  m_page->update_data(true);
  const bool any = AnyTicked();
  m_page->enable(m_levelList, any);
  const int level = m_page->combo_selection(m_levelList);
  // Without a selection the checks keep their state; only the list itself has been enabled or
  // disabled.
  if (level < 0) return;
  for (int r = 0; r < ReceiverCount(); ++r) {
    // A mail receiver's checks follow its own tick; the shared SNMP checks follow a tick on any
    // receiver.
    const bool on = m_kind == ALERT_GRID_MAIL ? Ticked(r) : any;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kAlertGridRows; ++k) {
        const int id = m_checks[r][c][k];
        if (level == kSeparateSetting) {
          m_page->enable(id, on);
        } else {
          m_page->enable(id, false);
          // Level 1 ticks columns 0 and 1 and clears column 2. Earlier ticks are overwritten, so a
          // later switch to the separate setting starts from the preset.
          m_page->set_check(id, Preset(level, c) ? 1 : 0);
        }
      }
    }
  }
}

void AlertLevelGrid::Store(AlertPolicyEntry* table, int rows, uint32_t* level) {
  // With no receiver ticked, both the table and the level keep their values.
  if (!AnyTicked()) return;
  // A list without a selection keeps the level: no index stands for "none".
  const int selection = m_page->combo_selection(m_levelList);
  if (selection >= 0) *level = static_cast<uint32_t>(selection);
  for (int r = 0; r < ReceiverCount(); ++r) {
    // An unticked mail receiver keeps its stored flags.
    if (m_kind == ALERT_GRID_MAIL && !Ticked(r)) continue;
    const int t = TableOf(r);
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kAlertGridRows; ++k) {
        const int row = AlertGridRow(table, t, c, rows, k);
        if (row < 0) break;
        AlertPolicyEntry& entry = table[t * kAlertPolicyRows + row];
        // LevelRule ticks hidden checks too, so their state must not reach the table.
        if (entry.notSupported[c] == 1) continue;
        // Writes only 0 or 1, never -2, so the row count of AlertGridRow stays stable during the
        // loop.
        entry.flags[c] = m_page->get_check(m_checks[r][c][k]) != 0 ? 0 : 1;
      }
    }
  }
}
