// The Windows base types the portable code is written with. On win32 they come
// from the toolchain's headers; on the host we declare the same names ourselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
// UTF-16 code unit: wchar_t is 32 bits on the host, so portable code never uses it.
using WCHAR = char16_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using UINT = unsigned int;
using INT = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using HANDLE = void*;
using PVOID = void*;
using LPVOID = void*;
using COLORREF = std::uint32_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using LPARAM = LONG_PTR;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PLONG = LONG*;
using PULONG = ULONG*;
using PDWORD = DWORD*;
using PBYTE = BYTE*;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef WINAPI
#define WINAPI
#endif
#endif

static_assert(sizeof(WCHAR) == 2, "UTF-16 code units are two bytes on every target");
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4, "Windows integer widths");

// A UTF-16 string on either target.
using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;

// A string literal of WCHAR units on either target: UTF16("report.pdf").
// (WCHAR is wchar_t in the Windows headers and char16_t on the host.)
#ifdef _WIN32
#define UTF16(text) L##text
#else
#define UTF16(text) u##text
#endif
