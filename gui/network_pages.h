#pragma once
// The network branch of the settings tree: the group page, the property page (management LAN,
// IPv6, access limitation, time synchronisation) and the services page (web server and SSH);
// the property pages of the master and standby LANs of machines with two, and the property
// page of the machines that keep their LAN settings as IPMI LAN parameters.
#include <string>

#include "gui/settings_page.h"

// A page's IPv4 block: the DHCP radio (0 on) and the three addresses.
struct IPv4Fields {
  int dhcp = 0;
  std::string ip, mask, gw;
};

// A management LAN's names (dynamic DNS radio, 0 on; server, host and domain) and its access
// limitation (the filter radio and the address list).
struct NamesAndAccessFields {
  int ddns = 0;
  std::string dns, host, domain;
  int filter = 0;
  std::string addrList;
};

class CNetwork : public CSettingsPage {
 public:
  CNetwork();

 protected:
  bool on_init_dialog() override;
};

class CNetworkProperty : public CSettingsPage {
 public:
  CNetworkProperty();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void ApplyRules(bool blade);
  void DhcpRule();
  void IPv6Rule();
  void AddressListRule();
  void SntpRule();

  std::string m_mac;
  IPv4Fields m_v4;
  NamesAndAccessFields m_names;
  int m_sntp = 0;
  std::string m_ntp;
  int m_linkType = -1;
  int m_interval = -1;
  int m_zone = -1;
  std::string m_lanType, m_linkTypeText;
  int m_ipv6 = 0;
  int m_ipv6Mode = 0;
  std::string m_linkLocal, m_global, m_staticAddr, m_prefix, m_ipv6Gw, m_ipv6Dns;
  // The IPv6 DNS row is removed once, the first time a load says the BMC has none.
  bool m_ipv6DnsRowRemoved = false;
};

class CNetworkService : public CSettingsPage {
 public:
  CNetworkService();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnStore();
  void HttpsRule();
  void HttpRule();
  void SshRule();

  int m_https = 0;
  std::string m_httpsPort;
  int m_http = 0;
  std::string m_httpPort;
  int m_ssh = 0;
  std::string m_sshPort;
};

// The master side's management LAN: the IPv4 block with dynamic DNS, names, the read-only GUID
// and DHCP client ID, and the access limitation.
class CNetworkPropertyMaster : public CSettingsPage {
 public:
  CNetworkPropertyMaster();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  bool pre_translate_message(const platform::ui::Message& message) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void DhcpRule();
  void AddressListRule();

  std::string m_lanType, m_mac, m_guid, m_dhcpClientId;
  IPv4Fields m_v4;
  NamesAndAccessFields m_names;
};

// The standby side's management LAN: the IPv4 block and the read-only DHCP client ID.
class CNetworkPropertyStandby : public CSettingsPage {
 public:
  CNetworkPropertyStandby();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void DhcpRule();

  std::string m_lanType, m_mac, m_dhcpClientId;
  IPv4Fields m_v4;
};

// Whether the BMC's network is on (shown only), DHCP and the IPv4 addresses.
class CNetworkPropertyNoPilotDevice : public CSettingsPage {
 public:
  CNetworkPropertyNoPilotDevice();

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;

 private:
  intptr_t OnShow();
  intptr_t OnStore();
  intptr_t OnDefault();
  void DhcpRule();

  std::string m_network;
  IPv4Fields m_v4;
};
