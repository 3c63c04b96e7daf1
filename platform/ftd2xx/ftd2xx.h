#pragma once

// The FTDI driver calls the system makes. Every call answers a status; a null, closed or unknown
// handle is refused with FT_INVALID_HANDLE and never followed. Devices come from the simulated
// device registry (SimulatedDeviceRegistry.h) and from the USB bus.

#include "platform/ftd2xx/FtTypes.h"

// Takes a snapshot of the attached devices and writes their number.
FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevs);

// Fills `list` from the last snapshot. On entry *numDevs is the number of records `list` has
// room for (the count FT_CreateDeviceInfoList gave); on return the number filled, never more.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, LPDWORD numDevs);

// pArg: zero-terminated serial number or description, as `flags` says. *handle is null on failure.
FT_STATUS FT_OpenEx(PVOID pArg, DWORD flags, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits, UCHAR parity);
FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, ULONG inTransferSize, ULONG outTransferSize);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeoutMs, ULONG writeTimeoutMs);
FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask);

// `param` is an event HANDLE; the driver keeps its own reference to it and signals it whenever
// bytes arrive or a modem or line status event happens, as `mask` selects. A mask of 0 drops it.
FT_STATUS FT_SetEventNotification(FT_HANDLE handle, DWORD mask, PVOID param);

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes);

// Returns once `bytesToRead` bytes are there or the read time-out has passed, with what there is.
FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned);
FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten);

FT_STATUS FT_StopInTask(FT_HANDLE handle);
FT_STATUS FT_RestartInTask(FT_HANDLE handle);
FT_STATUS FT_ResetDevice(FT_HANDLE handle);
FT_STATUS FT_ResetPort(FT_HANDLE handle);
FT_STATUS FT_CyclePort(FT_HANDLE handle);
