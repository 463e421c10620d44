#pragma once
// Validators of the network pages. Each appends one message per failing field, in a fixed
// order, and returns 1 when anything failed, else 0.
#include "common/message_list.h"
#include "settings/settings_records.h"

int check_NetworkPropertyInput(BmcNetPropRec rec, MessageList* list);
int check_AccessLimitationInput(BmcNetPropRec rec, MessageList* list);
int check_NetworkIPv6Input(BmcNetIPv6PropRec rec, MessageList* list);
int check_NetworkServiceInput(BmcNetSrvcRec rec, MessageList* list);
int check_NetworkPropertyNoPilotDeviceInput(BmcNetPropRec rec, MessageList* list);
