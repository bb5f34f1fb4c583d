// Compiles only: our headers first, then <windows.h>, whose macros must not break what they
// declared.
#include <windows.h>

#include "public_headers.h"

static_assert(platform::kPurgeRxClear == PURGE_RXCLEAR && platform::kRegistryDword == REG_DWORD);
