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

  struct {
    struct {
      int32_t USERID;
      int32_t VALID;
      char USERNAME[16];
      char PASSWORD[20];
      char PRIVILEGE[16];
      int32_t USERKEY;
    } USERINFO[12];
    struct {
      struct {
        int32_t VALID;
        char ADDR[16];
        int32_t PORT;
        char SEARCHBASE[64];
        char BINDDOMAIN[64];
        char BINDPASSWORD[32];
      } PROPERTY;
      struct {
        int32_t GROUPID;
        int32_t VALID;
        char GROUPNAME[256];
        char SEARCHBASE[64];
        char PRIVILEGE[16];
      } GROUP[5];
    } LDAP;
    struct {
      struct {
        int32_t VALID;
        char USERNAME[65];
        char PASSWORD[128];
        char USERDOMAIN[256];
        int32_t TIMEOUT;
        struct {
          char ADDR[16];
        } DOMAINCONTROLLER[3];
      } PROPERTY;
      struct {
        int32_t GROUPID;
        int32_t VALID;
        char GROUPNAME[256];
        char DOMAIN[256];
        char PRIVILEGE[16];
      } GROUP[5];
    } ACTIVEDIRECTORY;
  } USERACCOUNTCONFIG;

  struct {
    struct {
      int32_t SMTPADDRIPV6;
    } SUPPORTCONFIG;
    struct {
      int32_t VALID;
      int32_t TIMEOUT;
      struct {
        struct {
          int32_t VALID;
          char ADDR[256];
        } TO[3];
        char FROM[256];
        char REPLYTO[256];
        char SUBJECT[64];
        int32_t SUBJECTSEVERITY;
        int32_t XPRIORITY;
        char DATEFORMAT[9];
      } HEADER;
      struct {
        char ADDR[256];
        int32_t PORT;
        int32_t SMTPAUTH;
        int32_t AUTHMD5VALID;
        int32_t AUTHLOGINVALID;
        int32_t AUTHPLAINVALID;
        char USERNAME[65];
        char PASSWORD[21];
      } SERVER;
      struct {
        char TYPE[16];
        // SmtpPolicyEntryCount entries of the reader's allocation (std::free), or nullptr.
        char (*INDIVIDUALENTRY)[10];
      } POLICY;
    } SMTP;
    struct {
      int32_t VALID;
      char NAME[17];
      char COMMUNITY[17];
      int32_t ACKNOWLEDGE;
      char PROCESS[8];
      int32_t RETRY;
      int32_t TIMEOUT;
      struct {
        int32_t VALID;
        char ADDR[16];
      } DST[3];
      struct {
        char TYPE[16];
        char (*INDIVIDUALENTRY)[8];  // SnmpPolicyEntryCount entries, as for mail
      } POLICY;
    } SNMP;
    int32_t SmtpPolicyEntryCount;
    int32_t SnmpPolicyEntryCount;
  } ALERTCONFIG;

  struct {
    struct {
      int32_t ENCRYPT;
      int32_t PORT;
      int32_t PORTENC;
      char CURSORMODE[8];
      char COORDINATEMODE[10];
      char KBTYPE[4];
    } REMOTEKVM;
    struct {
      int32_t ENCRYPT;
      int32_t PORT;
      int32_t PORTENC;
      char EMULATIONMODE[4];
    } REMOTEMEDIA;
  } OPERATIONCONFIG;

  // Watts, except the mode flag.
  struct {
    int32_t CURRENTPOWERVALUE;
    int32_t PROACTIVEMODE;
    int32_t PAR1MINPOWERCONSUMPTION;
    int32_t PAR1MAXPOWERCONSUMPTION;
    int32_t PAR2MINPOWERCONSUMPTION;
    int32_t PAR2MAXPOWERCONSUMPTION;
    int32_t PAR1POWERCAPVALUE;
    int32_t PAR2POWERCAPVALUE;
  } POWERCAPPING;

  // The extended functions in force, after the next reboot (the only set written) and by
  // default; flags.
  struct ExtendedSet {
    int32_t SPAREPCIECONFIGMODE;
    int32_t MASTERCLKSELLECTION;
    int32_t FAILINGUNITREMOVALMODE;
    int32_t DEGRADEDSERVERBOOTPOLICY;
    int32_t FRB2MONITORING;
    int32_t PERIODICDIAGNOSIS;
  };
  ExtendedSet EXTENDEDCONFIG_CURRENT;
  ExtendedSet EXTENDEDCONFIG_NEXT;
  ExtendedSet EXTENDEDCONFIG_DEFAULT;
};

BmcConfigImage& config_image();

}  // namespace settings
