#pragma once
#include <cstdint>

// The library's process-wide configuration values, one per key of the JSON documents that it
// reads and writes. Members carry the documents' key names, so a value is reached by the path
// of its key: config_image().NETWORKCONFIG.SERVICE.HTTP.PORT. A text of at most n characters
// is a char[n + 1]; flags and integers are int32_t. All zero at load; no lock.
namespace settings {

struct BmcConfigImage {
  struct {
    struct {
      char FULLBEHAVIOR[16];
    } SEL;
    struct {
      int32_t CONTROL;
      int32_t HTTP;
      int32_t HTTPS;
      int32_t TELNET;
      int32_t SSH;
    } ACCESSLOG;
    struct {
      char ACLINK[16];
      int32_t DELAYTIME;
    } POWEROPTION;
    struct {
      int32_t VALID;
      char PASSWORD[32];
      int32_t RCVALID;
      int32_t REDIRVALID;
    } MANAGEMENT;
  } BASICCONFIG;

  // Shared by both network kinds (2 and 81).
  struct {
    struct {
      struct {
        struct {
          char CONTYPE[16];
        } MANAGEMENTLANCONTYPE[9];
      } SUPPORTCONFIG;
      struct {
        int32_t SHAREDLAN;
      } LANTYPE;
      struct {
        int32_t IPV4DHCP;
      } DEFAULTVALUE;
      struct {
        int32_t DHCP;
        char IPADDR[16];
        char SUBNETMASK[16];
        char GATEWAYADDR[16];
        char DNSADDR[16];
        char HOSTNAME[256];
        char DOMAINNAME[256];
        int32_t DDNS;
        char MACADDR[18];
        char CONTYPE[16];
        char GUID[48];
        char DHCPCLIENTID[64];
      } BASIC;
      struct {
        int32_t VALID;
        int32_t ADVERTISE;
        char LINKLOCALADDR[47];
        char GLOBALADDR[47];
        char STATICADDR[40];
        char PREFIXLEN[4];
        char GATEWAYADDR[40];
        char DNSADDR[40];
      } IPV6;
      struct {
        char TYPE[16];
        char ADDRLIST[256];
      } ADDRFILTER;
      struct {
        int32_t CURTIME;
        struct {
          int32_t VALID;
          char NTPADDR[48];
          char TIMEZONE[16];
          char INTERVAL[16];
        } NTP;
      } TIME;
    } NETWORK;
    struct {
      struct {
        int32_t VALID;
        int32_t PORT;
      } HTTP, HTTPS, SSH;
    } SERVICE;
    // 1 when the last document read had no IPV6.DNSADDR; it is then not written either.
    int32_t Ipv6DnsAbsent;
  } NETWORKCONFIG;
};

BmcConfigImage& config_image();

}  // namespace settings
