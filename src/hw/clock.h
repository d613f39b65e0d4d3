// The board's virtual time in microseconds: the simulated PC moves it (the hosted PC's stands
// still); the device models only read it.
#pragma once

#include <cstdint>

namespace hw {

struct Clock {
  uint64_t now_us = 0;
};

constexpr uint64_t kNever = UINT64_MAX;

}  // namespace hw
