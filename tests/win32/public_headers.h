#pragma once

// Every public header of the layers that build for Windows. The two windows_header_*_check.cpp
// files include them with <windows.h> before and after, so that a header that declares a name
// <windows.h> defines as a macro (PURGE_RXCLEAR, REG_DWORD, ...) fails the build.
#include "engine/answer_judgement.h"
#include "engine/exchange_observer.h"
#include "engine/number_reading.h"
#include "engine/port_scan.h"
#include "engine/port_search.h"
#include "engine/register_params.h"
#include "engine/speed_change.h"
#include "link/command_names.h"
#include "link/command_result.h"
#include "link/error_text.h"
#include "link/exchange_bounds.h"
#include "link/line_observer.h"
#include "link/register_link.h"
#include "link/reglink.h"
#include "platform/ascii_case.h"
#include "platform/cp1251.h"
#include "platform/fake/fake_serial_device.h"
#include "platform/indexed_port_device_list.h"
#include "platform/memory_lock.h"
#include "platform/memory_port_device_class.h"
#include "platform/memory_registry.h"
#include "platform/open_files.h"
#include "platform/platform_id.h"
#include "platform/port_device_class.h"
#include "platform/process_control.h"
#include "platform/registry_key.h"
#include "platform/serial_device.h"
#include "platform/sys_error.h"
#include "platform/thread_group.h"

// The component builds where Qt does.
#if __has_include("portcontrol/port_control.h")
#include "portcontrol/component.h"
#include "portcontrol/port_control.h"
#include "portcontrol/port_name_rule.h"
#include "portcontrol/streaming.h"
#endif
