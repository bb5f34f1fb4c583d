#pragma once

// Everything the simulator offers: registers, busy, silent and streaming ports, the demo set.
#include "sim/demo_set.h"
#include "sim/idle_ports.h"
#include "sim/register_config.h"
#include "sim/simulated_register.h"
#include "sim/streaming_port.h"
