// Compiles only: <windows.h> with all its macros first, then our headers.
#include <windows.h>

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
