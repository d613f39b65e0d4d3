// The DT510's raw register values in engineering units: raw 32767 is full scale.
#pragma once

#include <stdint.h>

double ToPower(int32_t raw);    // W, VAr or VA; full scale 3000
double ToVoltage(int32_t raw);  // V; full scale 367.7
double ToCurrent(int32_t raw);  // A; full scale 8.16
double ToCosFi(int16_t raw);    // full scale 1
