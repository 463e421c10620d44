#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

// The alert pages' settings exchange. The mail, SMTP and SNMP records move through the alert
// group of the configuration image (fetched with `reload` 1, stored with `commit` 1); machines
// without the pilot device and outside tools use the PEF and LAN alert parameters instead.
// 0 on success, -1 on failure, or the block transfer's code passed through.
extern "C" {

HALWICK_EXPORT int get_bmcAltMail(BmcAltMailRec* rec);
HALWICK_EXPORT int set_bmcAltMail(BmcAltMailRec* rec, int commit);
HALWICK_EXPORT int get_bmcAltSmtp(BmcAltSmtpRec* rec, int reload);
HALWICK_EXPORT int set_bmcAltSmtp(BmcAltSmtpRec* rec, int commit);
HALWICK_EXPORT int get_bmcAltSnmp(BmcAltSnmpRec* rec, int reload);
// Also writes the computer name into the PEF test-alert string, whatever `commit` is.
HALWICK_EXPORT int set_bmcAltSnmp(BmcAltSnmpRec* rec, int commit);

// Acknowledge, timeout and retry count of the LAN alert destinations of `channel`.
HALWICK_EXPORT int get_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel);
HALWICK_EXPORT int set_bmcAltSnmpNoPilotDevice(BmcAltSnmpNoPilotDeviceRec* rec, uint8_t channel);

// Receivers 1 to 3 as PEF alert policies 14 to 16 and LAN alert destinations 13 to 15 of
// channel 1.
HALWICK_EXPORT int get_bmcAltSnmpMc(BmcAltSnmpRec* rec);
HALWICK_EXPORT int set_bmcAltSnmpMc(BmcAltSnmpRec* rec);

}  // extern "C"
