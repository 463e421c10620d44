#pragma once
// Resource ids of the alert page, shared by its code and the resource script.

// Template.
#define IDD_ALERT 702

// Controls.
#define IDC_ALERT_MAIL_ALERT_LABEL 7917
#define IDC_MAIL_ALERT_NOTE 7918
#define IDC_ALERT_SNMP_ALERT_LABEL 7919
#define IDC_SNMP_ALERT_NOTE 7920
