#pragma once
// Validators of the mail and SNMP alert pages. Each appends one message per failing field, in a
// fixed order, and returns 1 when anything failed, else 0.
#include <cstdint>

#include "common/message_list.h"
#include "settings/settings_records.h"

int check_MailAlertInput(BmcAltMailRec rec, MessageList* list);
// mailValid: the mail alert switch of the page's mail record (0 = on).
int check_SmtpServerInput(BmcAltSmtpRec rec, uint32_t mailValid, MessageList* list);
int check_SnmpAlertInput(BmcAltSnmpRec rec, MessageList* list);
int check_SnmpAlertNoPilotDeviceInput(const BmcAltSnmpNoPilotDeviceRec* rec, MessageList* list);
int check_SnmpReceiverInput(BmcAltSnmpRec rec, MessageList* list);
