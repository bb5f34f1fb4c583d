// Compiles only: <windows.h> with all its macros first, then our headers.
// clang-format off
#include <bits/stdc++.h>
#include <windows.h>
// clang-format on

// MSVC's <windows.h> also defines min and max unless NOMINMAX is set (MinGW's leaves them out in
// C++), so a header that calls std::max(...) unparenthesised would break there. MSVC's standard
// library is written for them, GCC's is not: it is included whole above, before they exist.
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif

#include "public_headers.h"

// Our names carry the values the Win32 backend hands to the system unchanged.
static_assert(platform::kPurgeTxAbort == PURGE_TXABORT &&
              platform::kPurgeRxAbort == PURGE_RXABORT &&
              platform::kPurgeTxClear == PURGE_TXCLEAR && platform::kPurgeRxClear == PURGE_RXCLEAR);
static_assert(platform::kEscapeSetXoff == SETXOFF && platform::kEscapeSetXon == SETXON &&
              platform::kEscapeSetRts == SETRTS && platform::kEscapeClearRts == CLRRTS &&
              platform::kEscapeSetDtr == SETDTR && platform::kEscapeClearDtr == CLRDTR &&
              platform::kEscapeSetBreak == SETBREAK && platform::kEscapeClearBreak == CLRBREAK);
static_assert(platform::kCommErrorRxOver == CE_RXOVER &&
              platform::kCommErrorOverrun == CE_OVERRUN &&
              platform::kCommErrorRxParity == CE_RXPARITY &&
              platform::kCommErrorFrame == CE_FRAME && platform::kCommErrorBreak == CE_BREAK);
static_assert(platform::kRegistryNone == REG_NONE && platform::kRegistryString == REG_SZ &&
              platform::kRegistryBinary == REG_BINARY && platform::kRegistryDword == REG_DWORD);
