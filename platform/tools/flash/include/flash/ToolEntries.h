// The entry points the download tool finds in its two libraries by name.
//   Ebrolan.dll   the flash-port protocol
//   Quillarde.dll the module access: device table, download-mode switch,
//                 serial port
#pragma once

#include <cstdint>

extern "C" {

// Called with the payload bytes the module has acknowledged of all images.
using EbrolanProgressFn = void (*)(void* context, std::uint64_t acknowledged, std::uint64_t total);

// Handshake, then the images in order (a null or empty path is skipped):
// start, data, end with the module's verdict. 0 on success; else one of
// the kEbrolan* codes, with a line of text in `error`.
using EbrolanSendImagesFn = int (*)(int fd, const char* firmwarePath, const char* custPackPath,
                                    unsigned chunkSize, unsigned answerWaitMs, EbrolanProgressFn progress,
                                    void* context, char* error, int errorSize);
// The reboot order and its answer. 0 on success.
using EbrolanRebootFn = int (*)(int fd, unsigned answerWaitMs);

// The tty of the first present row whose hardware ids hold `hardwareId`
// and whose friendly name holds `nameFragment` (either may be empty).
// 1 when found.
using QuillardeFindPortFn = int (*)(const char* hardwareId, const char* nameFragment, char* tty, int ttySize);
// Asks the module for download mode over its MBIM firmware-update
// service (BootMode 1, the wait in seconds as Timeout). 0 when the module
// took the order.
using QuillardeEnterDownloadModeFn = int (*)(unsigned waitSeconds, char* error, int errorSize);
// Opens a serial port raw, or -1.
using QuillardeOpenPortFn = int (*)(const char* tty);
using QuillardeClosePortFn = void (*)(int fd);
}

inline constexpr int kEbrolanNoAnswer = 1;
inline constexpr int kEbrolanRefused = 2;
inline constexpr int kEbrolanPortError = 3;
inline constexpr int kEbrolanFileError = 4;
