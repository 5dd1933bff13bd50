// The workbench's private window messages. The receiver frees what a message
// carries.
#pragma once

#include "win32/types.h"

// Workers to the main window: wParam 1 AT port lost, 3 GNSS port lost, 5 MBIM
// lost; lParam 0.
constexpr UINT UM_TRANSPORT_LOST = 0x214C;
// Result dispatcher to the main window: wParam a heap CAtRequestItem for page
// id 10000 (the AT console), freed by the receiver; lParam 0.
constexpr UINT UM_AT_CONSOLE_REPLY = 0x23A4;
// Main window to the host dialog: wParam a heap text for a message box.
constexpr UINT UM_MODAL_MESSAGE_BOX = 0x21E6;

// wParam values of UM_TRANSPORT_LOST.
constexpr WPARAM kTransportLostAtPort = 1;
constexpr WPARAM kTransportLostGnssPort = 3;
constexpr WPARAM kTransportLostMbim = 5;

// The page id of the AT console.
constexpr int kAtConsolePageId = 10000;
// The GNSS information page, which takes the live NMEA data.
constexpr int kGnssInfoPageId = 203;
constexpr int kGnssSatelliteListPageId = 202;
