// The machine's virtual time in microseconds. The machine owns it and moves it; the device
// models only read it.
#pragma once

#include <cstdint>

namespace hw {

struct Clock {
  uint64_t now_us = 0;
};

constexpr uint64_t kNever = UINT64_MAX;

}  // namespace hw
