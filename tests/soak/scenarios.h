// Random line scenarios for the soak: what arrives on COM1 and when, drawn from a seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sim/simulated_pc.h"

namespace soak {

// Normalized arrivals of one random scenario: a reply (complete, cut, with lower-case or
// non-hex digits, an exception, another slave), chatter ahead of it, garbage, a reply that the
// drain cuts, bytes after the drain, floods that wrap the ring, or nothing.
std::vector<sim::Arrival> RandomScenario(std::mt19937_64& rng);

}  // namespace soak
