#pragma once
#include <cstdint>

#include "platform/export.h"
#include "settings/settings_records.h"

// The pages' settings exchange: each getter fills a record from the configuration image, each
// setter copies a record into it. Groups shared by several records are fetched only when
// `reload` is 1 and stored only when `commit` is 1; the others always fetch and store.
// 0 on success, -1 on failure, or the block transfer's code passed through.
extern "C" {

HALWICK_EXPORT int get_bmcMisc(BmcMiscRec* rec);
HALWICK_EXPORT int set_bmcMisc(BmcMiscRec* rec);

HALWICK_EXPORT int get_bmcNetProp(BmcNetPropRec* rec, int reload);
HALWICK_EXPORT int set_bmcNetProp(BmcNetPropRec* rec, int commit);
HALWICK_EXPORT int get_bmcNetIPv6Prop(BmcNetIPv6PropRec* rec, int reload);
HALWICK_EXPORT int set_bmcNetIPv6Prop(BmcNetIPv6PropRec* rec, int commit);
HALWICK_EXPORT int get_bmcNetTmset(BmcNetTmsetRec* rec, int reload);
HALWICK_EXPORT int set_bmcNetTmset(BmcNetTmsetRec* rec, int commit);
HALWICK_EXPORT int get_bmcNetSrvc(BmcNetSrvcRec* rec, int reload);
HALWICK_EXPORT int set_bmcNetSrvc(BmcNetSrvcRec* rec, int commit);

// The IPv4 settings of a machine without the pilot device, as LAN parameters of `channel`.
HALWICK_EXPORT int get_bmcNetPropNoPilotDevice(BmcNetPropRec* rec, uint8_t channel);
HALWICK_EXPORT int set_bmcNetPropNoPilotDevice(BmcNetPropRec* rec, uint8_t channel);

// recs: 12 users; 5 groups.
HALWICK_EXPORT int get_bmcUsrAcct(BmcUsrAcctRec* recs);
HALWICK_EXPORT int set_bmcUsrAcct(BmcUsrAcctRec* recs, int commit);
HALWICK_EXPORT int get_bmcUsrActdProp(BmcUsrActdPropRec* rec, int reload);
HALWICK_EXPORT int set_bmcUsrActdProp(BmcUsrActdPropRec* rec, int commit);
HALWICK_EXPORT int get_bmcUsrActdGrp(BmcUsrActdGrpRec* recs, int reload);
HALWICK_EXPORT int set_bmcUsrActdGrp(BmcUsrActdGrpRec* recs, int commit);
HALWICK_EXPORT int get_bmcUsrLdapProp(BmcUsrLdapPropRec* rec, int reload);
HALWICK_EXPORT int set_bmcUsrLdapProp(BmcUsrLdapPropRec* rec, int commit);
HALWICK_EXPORT int get_bmcUsrLdapGrp(BmcUsrLdapGrpRec* recs, int reload);
HALWICK_EXPORT int set_bmcUsrLdapGrp(BmcUsrLdapGrpRec* recs, int commit);

}  // extern "C"

namespace settings {

inline constexpr int kUserCount = 12;
inline constexpr int kDirectoryGroupCount = 5;
inline constexpr uint32_t kTimeZoneCount = 134;
extern const char* const kTimeZones[kTimeZoneCount];

}  // namespace settings
