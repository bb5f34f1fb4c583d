// Compiles only: our headers first, then <windows.h>, whose macros must not break what they
// declared.
// clang-format off
#include "public_headers.h"
#include <windows.h>
// clang-format on

static_assert(platform::kPurgeRxClear == PURGE_RXCLEAR && platform::kRegistryDword == REG_DWORD);
