#pragma once

// Names and numbers shared by the resource script and the code. The
// controls keep their form's names; no number is IDOK (1) or IDCANCEL (2),
// which Windows sends for Enter and Escape.
#define IDC_BUTTON1 101
#define IDC_BUTTON2 102
#define IDC_BUTTON3 103
#define IDC_LABEL1 111
#define IDC_LABEL2 112
#define IDC_LABEL3 113
#define IDC_LABEL4 114
#define IDC_LABEL5 115
#define IDC_CSPINEDIT1 120
