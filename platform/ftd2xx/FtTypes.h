#pragma once

// Types, statuses and constants of the FTDI driver interface the system is written against.

#include "platform/win32/WinTypes.h"

#include <cstdint>

typedef PVOID FT_HANDLE;
typedef uint32_t FT_STATUS;

constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
constexpr FT_STATUS FT_INVALID_ARGS = 16;
constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_OpenEx: what its first argument names.
constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;
constexpr DWORD FT_OPEN_BY_LOCATION = 4;

// FT_SetDataCharacteristics.
constexpr UCHAR FT_BITS_8 = 8;
constexpr UCHAR FT_BITS_7 = 7;
constexpr UCHAR FT_STOP_BITS_1 = 0;
constexpr UCHAR FT_STOP_BITS_2 = 2;
constexpr UCHAR FT_PARITY_NONE = 0;
constexpr UCHAR FT_PARITY_ODD = 1;
constexpr UCHAR FT_PARITY_EVEN = 2;
constexpr UCHAR FT_PARITY_MARK = 3;
constexpr UCHAR FT_PARITY_SPACE = 4;

// FT_Purge.
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

// FT_SetEventNotification.
constexpr DWORD FT_EVENT_RXCHAR = 1;
constexpr DWORD FT_EVENT_MODEM_STATUS = 2;
constexpr DWORD FT_EVENT_LINE_STATUS = 4;

// FT_DEVICE_LIST_INFO_NODE::Flags.
constexpr uint32_t FT_FLAGS_OPENED = 1;
constexpr uint32_t FT_FLAGS_HISPEED = 2;

// FT_DEVICE_LIST_INFO_NODE::Type.
constexpr uint32_t FT_DEVICE_BM = 0;
constexpr uint32_t FT_DEVICE_AM = 1;
constexpr uint32_t FT_DEVICE_100AX = 2;
constexpr uint32_t FT_DEVICE_UNKNOWN = 3;
constexpr uint32_t FT_DEVICE_2232C = 4;
constexpr uint32_t FT_DEVICE_232R = 5;
constexpr uint32_t FT_DEVICE_2232H = 6;
constexpr uint32_t FT_DEVICE_4232H = 7;
constexpr uint32_t FT_DEVICE_232H = 8;
constexpr uint32_t FT_DEVICE_X_SERIES = 9;

// One listed device. Callers size arrays with sizeof, which differs between 32- and 64-bit builds.
struct FT_DEVICE_LIST_INFO_NODE {
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;  // vendor id in the high 16 bits, product id in the low 16 bits
    uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;  // the device's handle when this process has it open, else null
};
