/*
 * Gives the Windows type names fixed-width definitions, so BOOL and DWORD have the sizes Windows
 * code assumes. TRUE and FALSE are defined only where no other header has done so.
 */
#pragma once

// The Windows base types and constants that the system's code is written against.

#include <cstdint>

typedef void* HANDLE;
typedef void* PVOID;
typedef void* LPVOID;
typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef int32_t BOOL;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef uint32_t ULONG;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
// WAIT_FAILED has the same value as INFINITE; one is only returned and the other only passed in.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
