#include "gui/network_pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_network.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

constexpr int IDS_SHARED_BMC_LAN = 504;
constexpr int IDS_MANAGEMENT_LAN = 505;
constexpr int IDS_INTERVAL_HOURLY = 506;  // then daily, weekly, monthly
constexpr int IDS_WARNING_MERIDEX = 510;
constexpr int IDS_WARNING_BMC = 511;

void SetWarningLine(Dialog* page, int id) {
  page->set_text(id, LoadProgramString(isMdx3Disp() != 0 ? IDS_WARNING_MERIDEX : IDS_WARNING_BMC));
}

// The scroll range of a tall page: down to the bottom of the box ID less the page's margin, a
// tenth of it per page.
void SetScrollRangeTo(Dialog* page, int id, int margin) {
  ScrollInfo info;
  page->get_scroll_info(info);
  info.min = 0;
  info.max = page->control_rect(id).bottom() + 1 - margin;
  info.page = info.max / 10;
  info.pos = 0;
  page->set_scroll_info(info);
}

// With DHCP the record keeps its addresses: the disabled edits are not the page's values then.
// Without it the page's addresses are stored, an empty gateway as "0.0.0.0".
void StoreIPv4(BmcNetPropRec& net, bool dhcp, const std::string& ip, const std::string& mask,
               const std::string& gw) {
  if (dhcp) {
    net.dhcpOff = 0;
    return;
  }
  net.dhcpOff = 1;
  PutField(net.ip, ip);
  PutField(net.mask, mask);
  PutField(net.gw, gw.empty() ? std::string("0.0.0.0") : gw);
}

// ---- CNetworkProperty's controls ----

constexpr int kAllControls[] = {
    5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010, 5011, 5012, 5013, 5014, 5015,
    5016, 5017, 5018, 5019, 5020, 5021, 5022, 5023, 5024, 5025, 5026, 5027, 5028, 5029, 5030,
    5031, 5032, 5033, 5034, 5035, 5036, 5037, 5038, 5039, 5040, 5041, 5042, 5043, 5044, 5045,
    5046, 5047, 5048, 5049, 5050, 5051, 5052, 5053, 5054, 5055, 5056, 5057, 5058, 5059, 5060,
    5061, 5086, 5087, 5088, 5089, 5090, 5091, 5092, 5094, 5095, 5096, 5093, 5099, 5101, 5100, 0};
constexpr int kIPv6Group[] = {5017, 5008, 5001, 5002, 5009, 5006, 5007, 5010, 5012,
                              5093, 5014, 5090, 5003, 5015, 5091, 5004, 5016, 5092,
                              5005, 5093, 5011, 5013, 5099, 5101, 5100, 0};
constexpr int kStaticIPv4[] = {5036, 5037, 5038, 5039, 5040, 5041, 5089, 5088, 0};
constexpr int kDynamicDns[] = {5042, 5043, 5044, 0};
constexpr int kIPv6On[] = {5009, 5006, 5007, 5010, 5012, 5093, 5099, 5101, 5100, 0};
constexpr int kIPv6Static[] = {5014, 5090, 5003, 5015, 5091, 5004, 5016, 5092, 5005, 5093, 0};
constexpr int kIPv6Dynamic[] = {5011, 5013, 0};
constexpr int kAddressList[] = {5053, 5019, 5054, 5055, 5087, 0};
constexpr int kSntpOn[] = {5058, 5018, 5059, 5060, 5026, 5086, 5061, 5027, 0};
constexpr int kSntpGroup[] = {5056, 5057, 5024, 5025, 5058, 5018, 5059, 5060, 5026, 5086, 5061, 5027, 0};
constexpr int kBelowIPv6[] = {5051, 5052, 5021, 5022, 5023, 5053, 5019, 5054, 5055, 5087, 5056,
                              5057, 5024, 5025, 5058, 5018, 5059, 5060, 5026, 5086, 5061, 5027, 0};
constexpr int kIPv6DnsRow[] = {5100, 5099, 5101, 0};


constexpr int kLinkTypeSlots = 9;
constexpr int kIntervalCount = 4;
constexpr int kUtcZone = 36;

// Position in the list is the record's zone index.
const char* const kZoneNames[] = {
    "(UTC-11:00) Midway", "(UTC-11:00) Samoa", "(UTC-10:00) Hawaii",
    "(UTC-9:00) Anchorage (Daylight saving time)", "(UTC-8:00) Tijuana (Daylight saving time)",
    "(UTC-8:00) Los Angeles (Daylight saving time)",
    "(UTC-8:00) Vancouver (Daylight saving time)", "(UTC-7:00) Phoenix",
    "(UTC-7:00) Chihuahua (Daylight saving time)", "(UTC-7:00) Mazatlan (Daylight saving time)",
    "(UTC-7:00) Denver (Daylight saving time)", "(UTC-6:00) Mexico City (Daylight saving time)",
    "(UTC-6:00) Monterrey (Daylight saving time)", "(UTC-6:00) Swift Current",
    "(UTC-6:00) Costa Rica", "(UTC-6:00) Chicago (Daylight saving time)",
    "(UTC-5:00) Indianapolis", "(UTC-5:00) Bogota", "(UTC-5:00) Lima",
    "(UTC-5:00) Detroit (Daylight saving time)", "(UTC-5:00) New York (Daylight saving time)",
    "(UTC-5:00) Panama", "(UTC-6:00) Jamaica", "(UTC-4:00) Caracas", "(UTC-4:00) La Paz",
    "(UTC-4:00) Santiago (Daylight saving time)", "(UTC-4:00) Dominica", "(UTC-4:00) St Lucia",
    "(UTC-3:30) St Johns", "(UTC-3:30) Newfoundland (Daylight saving time)",
    "(UTC-3:00) Nuuk (Daylight saving time)", "(UTC-3:00) Buenos Aires (Daylight saving time)",
    "(UTC-3:00) Sao Paulo (Daylight saving time)",
    "(UTC-2:00) Fernando de Noronha (Daylight saving time)",
    "(UTC-1:00) Azores (Daylight saving time)", "(UTC-1:00) Cape Verde", "(UTC)",
    "(UTC) Casablanca", "(UTC) Monrovia", "(UTC) Dublin (Daylight saving time)",
    "(UTC) Lisbon (Daylight saving time)", "(UTC) London (Daylight saving time)",
    "(UTC) Reykjavik", "(UTC+1:00) Amsterdam (Daylight saving time)",
    "(UTC+1:00) Berlin (Daylight saving time)", "(UTC+1:00) Rome (Daylight saving time)",
    "(UTC+1:00) Stockholm (Daylight saving time)", "(UTC+1:00) Vienna (Daylight saving time)",
    "(UTC+1:00) Sarajevo (Daylight saving time)", "(UTC+1:00) Skopje (Daylight saving time)",
    "(UTC+1:00) Warsaw (Daylight saving time)", "(UTC+1:00) Zagreb (Daylight saving time)",
    "(UTC+1:00) Brussels (Daylight saving time)", "(UTC+1:00) Copenhagen (Daylight saving time)",
    "(UTC+1:00) Madrid (Daylight saving time)", "(UTC+1:00) Paris (Daylight saving time)",
    "(UTC+1:00) Belgrade (Daylight saving time)", "(UTC+1:00) Bratislava (Daylight saving time)",
    "(UTC+1:00) Budapest (Daylight saving time)", "(UTC+1:00) Ljubljana (Daylight saving time)",
    "(UTC+1:00) Prague (Daylight saving time)", "(UTC+1:00) Niamey",
    "(UTC+2:00) Athens (Daylight saving time)", "(UTC+2:00) Istanbul (Daylight saving time)",
    "(UTC+2:00) Minsk (Daylight saving time)", "(UTC+2:00) Beirut (Daylight saving time)",
    "(UTC+2:00) Jerusalem", "(UTC+2:00) Cairo (Daylight saving time)", "(UTC+2:00) Harare",
    "(UTC+2:00) Bucharest (Daylight saving time)", "(UTC+2:00) Helsinki (Daylight saving time)",
    "(UTC+2:00) Kiev (Daylight saving time)", "(UTC+2:00) Riga (Daylight saving time)",
    "(UTC+2:00) Sofia (Daylight saving time)", "(UTC+2:00) Tallinn (Daylight saving time)",
    "(UTC+2:00) Vilnius (Daylight saving time)", "(UTC+3:00) Kuwait", "(UTC+3:00) Riyadh",
    "(UTC+3:00) Nairobi", "(UTC+3:00) Baghdad (Daylight saving time)",
    "(UTC+3:00) Moscow (Daylight saving time)", "(UTC+3:00) Volgograd (Daylight saving time)",
    "(UTC+3:30) Tehran (Daylight saving time)", "(UTC+4:00) Muscat",
    "(UTC+4:00) Baku (Daylight saving time)", "(UTC+4:00) Tbilisi (Daylight saving time)",
    "(UTC+4:00) Yerevan (Daylight saving time)", "(UTC+4:30) Kabul", "(UTC+5:00) Karachi",
    "(UTC+5:00) Tashkent", "(UTC+5:00) Yekaterinburg (Daylight saving time)",
    "(UTC+5:30) Kolkata", "(UTC+5:45) Kathmandu", "(UTC+6:00) Dhaka",
    "(UTC+6:00) Almaty (Daylight saving time)", "(UTC+6:00) Novosibirsk (Daylight saving time)",
    "(UTC+6:00) Sri Jayawardhanapura Kotte", "(UTC+6:30) Yangon(Rangoon)",
    "(UTC+7:00) Krasnoyarsk (Daylight saving time)", "(UTC+7:00) Bangkok",
    "(UTC+7:00) Ho Chi Minh", "(UTC+7:00) Jakarta", "(UTC+8:00) Irkutsk (Daylight saving time)",
    "(UTC+8:00) Ulaanbaatar (Daylight saving time)", "(UTC+8:00) Kuala Lumpur",
    "(UTC+8:00) Singapore", "(UTC+8:00) Perth", "(UTC+8:00) Taipei", "(UTC+8:00) Shanghai",
    "(UTC+8:00) Chongqing", "(UTC+8:00) Hong Kong", "(UTC+8:00) Urumqi", "(UTC+9:00) Seoul",
    "(UTC+9:00) Yakutsk (Daylight saving time)", "(UTC+9:00) Tokyo",
    "(UTC+9:30) Adelaide (Daylight saving time)", "(UTC+9:30) Darwin",
    "(UTC+10:00) Vladivostok (Daylight saving time)",
    "(UTC+10:00) Canberra (Daylight saving time)", "(UTC+10:00) Melbourne (Daylight saving time)",
    "(UTC+10:00) Sydney (Daylight saving time)", "(UTC+10:00) Guam", "(UTC+10:00) Port Moresby",
    "(UTC+10:00) Brisbane", "(UTC+10:00) Hobart (Daylight saving time)", "(UTC+11:00) Magadan",
    "(UTC+11:00) Guadalcanal", "(UTC+11:00) Noumea",
    "(UTC+12:00) Auckland (Daylight saving time)", "(UTC+12:00) Fiji", "(UTC+12:00) Kamchatka",
    "(UTC+12:00) Majuro", "(UTC+12:00) Kosrae", "(UTC+13:00) Tongatapu",
};
static_assert(std::size(kZoneNames) == 134);

}  // namespace

// ---- CNetwork ----

CNetwork::CNetwork() : CSettingsPage(500) {}

bool CNetwork::on_init_dialog() {
  if (is_NoPilot3Server() == 1) {
    show(5102, false);
    show(5098, false);
  }
  return true;
}

// ---- CNetworkProperty ----

CNetworkProperty::CNetworkProperty() : CSettingsPage(502) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kAllControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {5017, 5028, 5051, 5056},
                {5086, 5087, 5088, 5089, 5090, 5091, 5092, 5101});
  });
  for (int id : {5034, 5035}) on_command(id, BN_CLICKED, [this] { DhcpRule(); });
  for (int id : {5001, 5002, 5006, 5007}) on_command(id, BN_CLICKED, [this] { IPv6Rule(); });
  for (int id : {5021, 5022, 5023}) on_command(id, BN_CLICKED, [this] { AddressListRule(); });
  for (int id : {5024, 5025}) on_command(id, BN_CLICKED, [this] { SntpRule(); });
}

void CNetworkProperty::do_data_exchange(DataExchange& dx) {
  dx.text(5020, m_mac);
  dx.radio(5034, m_dhcp);
  dx.text(5037, m_ip);
  dx.text(5039, m_mask);
  dx.text(5041, m_gw);
  dx.radio(5043, m_ddns);
  dx.text(5046, m_dns);
  dx.text(5048, m_host);
  dx.text(5050, m_domain);
  dx.radio(5021, m_filter);
  dx.text(5019, m_addrList);
  dx.radio(5024, m_sntp);
  dx.text(5018, m_ntp);
  dx.combo_index(5031, m_linkType);
  dx.combo_index(5026, m_interval);
  dx.combo_index(5027, m_zone);
  dx.text(5095, m_lanType);
  dx.text(5096, m_linkTypeText);
  dx.radio(5001, m_ipv6);
  dx.radio(5006, m_ipv6Mode);
  dx.text(5012, m_linkLocal);
  dx.text(5013, m_global);
  dx.text(5003, m_staticAddr);
  dx.text(5004, m_prefix);
  dx.text(5005, m_ipv6Gw);
  dx.text(5100, m_ipv6Dns);
}

bool CNetworkProperty::on_init_dialog() {
  SetWarningLine(this, 5094);
  const bool sntp = is_Sntp() != 0;
  if (!sntp) show_list(kSntpGroup, false);
  const int margin = sntp ? 140 : 350;

  SetScrollRangeTo(this, 5051, margin);

  const std::pair<int, int> limits[] = {{5037, 15}, {5039, 15}, {5041, 15}, {5046, 15},
                                        {5048, 63},  {5050, 255}, {5003, 39}, {5004, 2},
                                        {5005, 39},  {5100, 39},  {5019, 255}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  if (sntp) set_limit(5018, 47);

  for (int i = 0; i < kIntervalCount; ++i) combo_add(5026, LoadProgramString(IDS_INTERVAL_HOURLY + i));
  for (const char* zone : kZoneNames) combo_add(5027, zone);
  return true;
}

bool CNetworkProperty::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  return false;
}

intptr_t CNetworkProperty::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  const bool blade = is_Blade() == 1;
  const bool sntp = is_Sntp() != 0;
  const BmcNetPropRec& net = g_bmcNetPropRec;
  const BmcNetIPv6PropRec& v6 = g_bmcNetIPv6PropRec;
  const BmcNetTmsetRec& time = g_bmcNetTmsetRec;
  if (blade) enable_list(kIPv6Group, false);

  if (v6.dnsMode == 1 && !m_ipv6DnsRowRemoved) {
    show_list(kIPv6DnsRow, false);
    QRect box = control_rect(5017);
    box.setHeight(box.height() - 30);
    move_control(5017, box);
    MoveControlsUp(this, kBelowIPv6, box.bottom() + 1 + 10);
    m_ipv6DnsRowRemoved = true;
  }

  m_lanType = LoadProgramString(net.sharedLan != 0 ? IDS_SHARED_BMC_LAN : IDS_MANAGEMENT_LAN);
  m_mac = record_text(net.mac);
  m_dhcp = static_cast<int>(net.dhcpOff);
  m_ip = record_text(net.ip);
  m_mask = record_text(net.mask);
  m_gw = record_text(net.gw);
  m_ddns = static_cast<int>(net.ddnsOff);
  m_dns = record_text(net.dns);
  m_host = record_text(net.host);
  m_domain = record_text(net.domain);
  m_filter = static_cast<int>(net.filterType);
  m_addrList = record_text(net.addrList);
  m_ipv6 = static_cast<int>(v6.valid);
  m_ipv6Mode = static_cast<int>(v6.staticConfig);
  m_linkLocal = record_text(v6.linkLocal);
  m_global = record_text(v6.global);
  m_staticAddr = record_text(v6.staticAddr);
  m_prefix = record_text(v6.prefix);
  m_ipv6Gw = record_text(v6.gw);
  if (v6.dnsMode == 0) m_ipv6Dns = record_text(v6.dns);
  if (sntp) {
    m_sntp = static_cast<int>(time.valid);
    m_ntp = record_text(time.ntp);
    m_interval = time.interval < static_cast<uint32_t>(kIntervalCount)
                     ? static_cast<int>(time.interval) : -1;
    // A zone the list does not hold shows no selection.
    m_zone = time.zone < std::size(kZoneNames) ? static_cast<int>(time.zone) : -1;
  }
  update_data(false);

  combo_reset(5031);
  for (int i = 0; i < kLinkTypeSlots && net.linkTypes[i].label[0] != '\0'; ++i) {
    combo_add(5031, record_text(net.linkTypes[i].label));
  }
  m_linkType = net.linkTypeIndex < static_cast<uint32_t>(kLinkTypeSlots)
                   ? static_cast<int>(net.linkTypeIndex) : -1;

  const bool readOnlyLink = blade || net.sharedLan == 1;
  if (readOnlyLink) {
    m_linkTypeText = m_linkType >= 0 ? record_text(net.linkTypes[m_linkType].label) : "";
  }
  show(5096, readOnlyLink);
  show(5031, !readOnlyLink);
  update_data(false);
  ApplyRules(blade);
  return 0;
}

intptr_t CNetworkProperty::OnStore() {
  update_data(true);
  const bool blade = is_Blade() == 1;
  BmcNetPropRec& net = g_bmcNetPropRec;
  BmcNetIPv6PropRec& v6 = g_bmcNetIPv6PropRec;
  BmcNetTmsetRec& time = g_bmcNetTmsetRec;

  // A hidden list keeps the index set at show.
  net.linkTypeIndex = static_cast<uint32_t>(combo_selection(5031));
  StoreIPv4(net, get_check(5034) != 0, m_ip, m_mask, m_gw);
  net.ddnsOff = get_check(5043) != 0 ? 0 : 1;
  PutField(net.dns, m_dns);
  PutField(net.host, m_host);
  PutField(net.domain, m_domain);
  if (get_check(5021) != 0) {
    net.filterType = 0;
  } else {
    net.filterType = get_check(5022) != 0 ? 1 : 2;
    PutField(net.addrList, m_addrList);
  }

  if (get_check(5001) != 0) {
    v6.valid = 0;
    if (get_check(5006) == 0) {
      v6.staticConfig = 1;
      PutField(v6.staticAddr, m_staticAddr);
      std::memset(v6.prefix, 0, sizeof v6.prefix);
      std::memcpy(v6.prefix, m_prefix.data(), std::min(m_prefix.size(), sizeof v6.prefix));
      PutField(v6.gw, m_ipv6Gw);
    } else {
      v6.staticConfig = 0;
    }
    if (v6.dnsMode == 0) PutField(v6.dns, m_ipv6Dns);
  } else {
    v6.valid = 1;
  }

  if (is_Sntp() != 0) {
    if (get_check(5024) != 0) {
      time.valid = 0;
      PutField(time.ntp, m_ntp);
      time.interval = static_cast<uint32_t>(combo_selection(5026));
    } else {
      time.valid = 1;
    }
    time.zone = static_cast<uint32_t>(combo_selection(5027));
  }

  MessageList list = nullptr;
  int result = check_NetworkPropertyInput(net, &list);
  result |= check_AccessLimitationInput(net, &list);
  if (!blade) result |= check_NetworkIPv6Input(v6, &list);
  return ReportValidation(this, result, list);
}

intptr_t CNetworkProperty::OnDefault() {
  const bool blade = is_Blade() == 1;
  const BmcNetPropRec& net = g_bmcNetPropRec;
  update_data(true);
  if (!blade && net.sharedLan == 0) m_linkType = 0;
  m_dhcp = net.ipv4DhcpDefaultOff != 0 ? 1 : 0;
  m_ip = "192.168.1.1";
  m_mask = "255.255.255.0";
  m_gw = "0.0.0.0";
  m_ddns = 0;
  m_dns = "0.0.0.0";
  m_host.clear();
  m_domain.clear();
  m_filter = 0;
  m_addrList.clear();
  if (!blade) {
    m_ipv6 = 1;
    m_ipv6Mode = 0;
    m_staticAddr = "0::0";
    m_prefix = "64";
    m_ipv6Gw = "0::0";
    if (g_bmcNetIPv6PropRec.dnsMode == 0) m_ipv6Dns = "0::0";
  }
  if (is_Sntp() != 0) {
    m_sntp = 1;
    m_ntp = "0.0.0.0";
    m_interval = 0;
    m_zone = kUtcZone;
  }
  update_data(false);
  ApplyRules(blade);
  return 0;
}

void CNetworkProperty::ApplyRules(bool blade) {
  DhcpRule();
  if (!blade) IPv6Rule();
  AddressListRule();
  SntpRule();
}

void CNetworkProperty::DhcpRule() {
  const bool dhcp = get_check(5034) != 0;
  if (!dhcp) set_radio(5043, 1);
  enable_list(kStaticIPv4, !dhcp);
  enable_list(kDynamicDns, dhcp);
}

void CNetworkProperty::IPv6Rule() {
  const bool on = get_check(5001) != 0;
  const bool dynamic = get_check(5006) != 0;
  enable_list(kIPv6On, on);
  enable_list(kIPv6Static, on && !dynamic);
  enable_list(kIPv6Dynamic, on && dynamic);
}

void CNetworkProperty::AddressListRule() { enable_list(kAddressList, get_check(5021) == 0); }

void CNetworkProperty::SntpRule() {
  if (is_Sntp() != 0) enable_list(kSntpOn, get_check(5024) != 0);
}

// ---- CNetworkService ----

namespace {

constexpr int kServiceControls[] = {5062, 5063, 5064, 5065, 5066, 5067, 5068, 5069, 5070,
                                    5071, 5072, 5073, 5074, 5075, 5076, 5077, 5078, 5079,
                                    5080, 5081, 5082, 5083, 5084, 5085, 5093, 0};
constexpr int kHttpsPort[] = {5071, 5072, 5080, 5084, 0};
constexpr int kHttpPort[] = {5066, 5067, 5079, 5085, 0};
constexpr int kSshPort[] = {5077, 5078, 5081, 5083, 0};

}  // namespace

CNetworkService::CNetworkService() : CSettingsPage(501) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcNetSrvcRec& rec = g_bmcNetSrvcRec;
    m_https = static_cast<int>(rec.httpsValid);
    m_httpsPort = record_text(rec.https);
    m_http = static_cast<int>(rec.httpValid);
    m_httpPort = record_text(rec.http);
    m_ssh = static_cast<int>(rec.sshValid);
    m_sshPort = record_text(rec.ssh);
    update_data(false);
    HttpsRule();
    HttpRule();
    SshRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    m_http = 0, m_httpPort = "80";
    m_https = 0, m_httpsPort = "443";
    m_ssh = 0, m_sshPort = "22";
    update_data(false);
    HttpsRule();
    HttpRule();
    SshRule();
    return 0;
  });
  HandlePageEnable(this, kServiceControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {5062, 5073}, {5083, 5084, 5085});
  });
  for (int id : {5069, 5070}) on_command(id, BN_CLICKED, [this] { HttpsRule(); });
  for (int id : {5064, 5065}) on_command(id, BN_CLICKED, [this] { HttpRule(); });
  for (int id : {5075, 5076}) on_command(id, BN_CLICKED, [this] { SshRule(); });
}

bool CNetworkService::on_init_dialog() {
  SetWarningLine(this, 5093);
  for (int id : {5072, 5067, 5078}) set_limit(id, 5);
  return true;
}

void CNetworkService::do_data_exchange(DataExchange& dx) {
  dx.radio(5069, m_https);
  dx.text(5072, m_httpsPort);
  dx.radio(5064, m_http);
  dx.text(5067, m_httpPort);
  dx.radio(5075, m_ssh);
  dx.text(5078, m_sshPort);
}

intptr_t CNetworkService::OnStore() {
  update_data(true);
  BmcNetSrvcRec& rec = g_bmcNetSrvcRec;
  rec.httpsValid = static_cast<uint32_t>(m_https);
  PutField(rec.https, m_httpsPort);
  rec.httpValid = static_cast<uint32_t>(m_http);
  PutField(rec.http, m_httpPort);
  rec.sshValid = static_cast<uint32_t>(m_ssh);
  PutField(rec.ssh, m_sshPort);
  MessageList list = nullptr;
  const int result = check_NetworkServiceInput(rec, &list);
  return ReportValidation(this, result, list);
}

// Forcing one web-server switch runs the other rule once; the forced state no longer triggers
// this one, so the calls end there.
void CNetworkService::HttpsRule() {
  const bool on = get_check(5069) != 0;
  enable_list(kHttpsPort, on);
  if (!on) {
    set_radio(5064, 1);
    HttpRule();
  }
}

void CNetworkService::HttpRule() {
  const bool on = get_check(5064) != 0;
  enable_list(kHttpPort, on);
  if (on) {
    set_radio(5069, 0);
    HttpsRule();
  }
}

void CNetworkService::SshRule() { enable_list(kSshPort, get_check(5075) != 0); }

// ---- The property pages of the master and standby LANs ----

namespace {

constexpr int IDS_DUAL_WARNING_BMC = 11061;
constexpr int IDS_DUAL_MANAGEMENT_LAN = 11062;
constexpr int IDS_DUAL_SHARED_BMC_LAN = 11063;

constexpr int kMasterControls[] = {
    11002, 11003, 11004, 11005, 11006, 11007, 11008, 11009, 11010, 11011, 11012, 11013, 11014,
    11015, 11016, 11017, 11018, 11019, 11020, 11021, 11022, 11023, 11024, 11025, 11026, 11027,
    11028, 11029, 11030, 11031, 11032, 11033, 11034, 11035, 11036, 11037, 11038, 11039, 11040,
    11041, 0};
constexpr int kMasterStaticIPv4[] = {11011, 11013, 11014, 11016, 11017, 11018, 11012, 11015, 0};
constexpr int kMasterDynamicDns[] = {11019, 11020, 11021, 0};
constexpr int kMasterAddressList[] = {11037, 11039, 11040, 11041, 11038, 0};
constexpr int kStandbyControls[] = {11042, 11043, 11044, 11045, 11046, 11047, 11048,
                                    11049, 11050, 11051, 11052, 11053, 11054, 11055,
                                    11056, 11057, 11058, 11059, 11060, 0};
constexpr int kStandbyStaticIPv4[] = {11051, 11053, 11054, 11056, 11057, 11058, 11052, 11055, 0};

// The templates carry the engine's warning; a machine without the engine names the BMC.
void SetDualWarningLine(Dialog* page, int id) {
  if (isMdx3Disp() == 0) page->set_text(id, LoadProgramString(IDS_DUAL_WARNING_BMC));
}

std::string DualLanType(const BmcNetPropRec& net) {
  return LoadProgramString(net.sharedLan != 0 ? IDS_DUAL_SHARED_BMC_LAN : IDS_DUAL_MANAGEMENT_LAN);
}

}  // namespace

CNetworkPropertyMaster::CNetworkPropertyMaster() : CSettingsPage(11000) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kMasterControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {11003, 11032}, {11012, 11015, 11038});
  });
  for (int id : {11009, 11010}) on_command(id, BN_CLICKED, [this] { DhcpRule(); });
  for (int id : {11034, 11035, 11036}) on_command(id, BN_CLICKED, [this] { AddressListRule(); });
}

bool CNetworkPropertyMaster::on_init_dialog() {
  SetDualWarningLine(this, 11002);
  const std::pair<int, int> limits[] = {{11013, 15}, {11016, 15}, {11018, 15}, {11023, 15},
                                        {11025, 63}, {11027, 255}, {11039, 255}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  SetScrollRangeTo(this, 11032, 380);
  return true;
}

void CNetworkPropertyMaster::do_data_exchange(DataExchange& dx) {
  dx.text(11005, m_lanType);
  dx.text(11007, m_mac);
  dx.text(11013, m_ip);
  dx.text(11016, m_mask);
  dx.text(11018, m_gw);
  dx.text(11023, m_dns);
  dx.text(11025, m_host);
  dx.text(11027, m_domain);
  dx.text(11029, m_guid);
  dx.text(11031, m_dhcpClientId);
  dx.text(11039, m_addrList);
  dx.radio(11009, m_dhcp);
  dx.radio(11020, m_ddns);
  dx.radio(11034, m_filter);
}

bool CNetworkPropertyMaster::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  return false;
}

intptr_t CNetworkPropertyMaster::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  const BmcNetPropRec& net = g_bmcNetPropRec;
  m_lanType = DualLanType(net);
  m_mac = record_text(net.mac);
  m_dhcp = static_cast<int>(net.dhcpOff);
  m_ip = record_text(net.ip);
  m_mask = record_text(net.mask);
  m_gw = record_text(net.gw);
  m_ddns = static_cast<int>(net.ddnsOff);
  m_dns = record_text(net.dns);
  m_host = record_text(net.host);
  m_domain = record_text(net.domain);
  m_guid = record_text(net.guid);
  m_dhcpClientId = record_text(net.dhcpClientId);
  m_filter = static_cast<int>(net.filterType);
  m_addrList = record_text(net.addrList);
  update_data(false);
  DhcpRule();
  AddressListRule();
  return 0;
}

intptr_t CNetworkPropertyMaster::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  StoreIPv4(net, m_dhcp == 0, m_ip, m_mask, m_gw);
  net.ddnsOff = m_ddns == 0 ? 0 : 1;
  PutField(net.dns, m_dns);
  PutField(net.host, m_host);
  PutField(net.domain, m_domain);
  // "Allow All" keeps the stored list.
  if (m_filter == 1 || m_filter == 2) {
    net.filterType = static_cast<uint32_t>(m_filter);
    PutField(net.addrList, m_addrList);
  } else {
    net.filterType = 0;
  }
  MessageList list = nullptr;
  int result = check_NetworkPropertyInput(net, &list);
  result |= check_AccessLimitationInput(net, &list);
  return ReportValidation(this, result, list);
}

intptr_t CNetworkPropertyMaster::OnDefault() {
  update_data(true);
  m_dhcp = g_bmcNetPropRec.ipv4DhcpDefaultOff != 0 ? 1 : 0;
  m_ip = is_PartitionNumber() == 1 ? "192.168.1.120" : "192.168.1.110";
  m_mask = "255.255.255.0";
  m_gw = "0.0.0.0";
  m_ddns = 0;
  m_dns = "0.0.0.0";
  m_host.clear();
  m_domain.clear();
  m_filter = 0;
  m_addrList.clear();
  update_data(false);
  DhcpRule();
  AddressListRule();
  return 0;
}

void CNetworkPropertyMaster::DhcpRule() {
  const bool dhcp = get_check(11009) != 0;
  if (!dhcp) set_radio(11020, 1);
  enable_list(kMasterStaticIPv4, !dhcp);
  enable_list(kMasterDynamicDns, dhcp);
}

void CNetworkPropertyMaster::AddressListRule() {
  enable_list(kMasterAddressList, get_check(11034) == 0);
}

CNetworkPropertyStandby::CNetworkPropertyStandby() : CSettingsPage(11001) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kStandbyControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {11043}, {11052, 11055});
  });
  for (int id : {11049, 11050}) on_command(id, BN_CLICKED, [this] { DhcpRule(); });
}

bool CNetworkPropertyStandby::on_init_dialog() {
  SetDualWarningLine(this, 11042);
  for (int id : {11053, 11056, 11058}) set_limit(id, 15);
  return true;
}

void CNetworkPropertyStandby::do_data_exchange(DataExchange& dx) {
  dx.text(11045, m_lanType);
  dx.text(11047, m_mac);
  dx.text(11053, m_ip);
  dx.text(11056, m_mask);
  dx.text(11058, m_gw);
  dx.text(11060, m_dhcpClientId);
  dx.radio(11049, m_dhcp);
}

intptr_t CNetworkPropertyStandby::OnShow() {
  const BmcNetPropRec& net = g_bmcNetPropRec;
  m_lanType = DualLanType(net);
  m_mac = record_text(net.mac);
  m_dhcp = static_cast<int>(net.dhcpOff);
  m_ip = record_text(net.ip);
  m_mask = record_text(net.mask);
  m_gw = record_text(net.gw);
  m_dhcpClientId = record_text(net.dhcpClientId);
  update_data(false);
  DhcpRule();
  return 0;
}

intptr_t CNetworkPropertyStandby::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  StoreIPv4(net, m_dhcp == 0, m_ip, m_mask, m_gw);
  MessageList list = nullptr;
  const int result = check_NetworkPropertyInput(net, &list);
  return ReportValidation(this, result, list);
}

intptr_t CNetworkPropertyStandby::OnDefault() {
  update_data(true);
  m_dhcp = g_bmcNetPropRec.ipv4DhcpDefaultOff != 0 ? 1 : 0;
  m_ip = is_PartitionNumber() == 1 ? "192.168.1.121" : "192.168.1.111";
  m_mask = "255.255.255.0";
  m_gw = "0.0.0.0";
  update_data(false);
  DhcpRule();
  return 0;
}

void CNetworkPropertyStandby::DhcpRule() {
  enable_list(kStandbyStaticIPv4, get_check(11049) == 0);
}

// ---- The property page of the machines without the pilot device ----

namespace {

constexpr int IDS_NETWORK_OFF_IN_BIOS = 12515;

constexpr int kNoPilotControls[] = {12501, 12502, 12503, 12504, 12505, 12506, 12507, 12508,
                                    12509, 12510, 12511, 12512, 12513, 12514, 0};
constexpr int kNoPilotStaticIPv4[] = {12507, 12508, 12509, 12510, 12511, 12512, 12513, 12514, 0};

}  // namespace

CNetworkPropertyNoPilotDevice::CNetworkPropertyNoPilotDevice() : CSettingsPage(12500) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kNoPilotControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {12501}, {12508, 12511});
  });
  for (int id : {12505, 12506}) on_command(id, BN_CLICKED, [this] { DhcpRule(); });
}

bool CNetworkPropertyNoPilotDevice::on_init_dialog() {
  for (int id : {12509, 12512, 12514}) set_limit(id, 15);
  return true;
}

void CNetworkPropertyNoPilotDevice::do_data_exchange(DataExchange& dx) {
  dx.text(12503, m_network);
  dx.text(12509, m_ip);
  dx.text(12512, m_mask);
  dx.text(12514, m_gw);
  dx.radio(12505, m_dhcp);
}

intptr_t CNetworkPropertyNoPilotDevice::OnShow() {
  const BmcNetPropRec& net = g_bmcNetPropRec;
  m_network = LoadProgramString(net.networkEnable == 0 ? IDS_ENABLE : IDS_DISABLE);
  m_dhcp = static_cast<int>(net.dhcpOff);
  m_ip = record_text(net.ip);
  m_mask = record_text(net.mask);
  m_gw = record_text(net.gw);
  update_data(false);
  // The main dialog has disabled the page already when the network is off.
  if (net.networkEnable != 0) {
    WarnOverPage(this, IDS_NETWORK_OFF_IN_BIOS);
  } else {
    DhcpRule();
  }
  return 0;
}

intptr_t CNetworkPropertyNoPilotDevice::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  StoreIPv4(net, m_dhcp == 0, m_ip, m_mask, m_gw);
  MessageList list = nullptr;
  const int result = check_NetworkPropertyNoPilotDeviceInput(net, &list);
  return ReportValidation(this, result, list);
}

intptr_t CNetworkPropertyNoPilotDevice::OnDefault() {
  update_data(true);
  m_dhcp = 0;
  m_ip = "192.168.1.1";
  m_mask = "255.255.255.0";
  m_gw = "0.0.0.0";
  update_data(false);
  DhcpRule();
  return 0;
}

void CNetworkPropertyNoPilotDevice::DhcpRule() {
  enable_list(kNoPilotStaticIPv4, get_check(12505) == 0);
}
