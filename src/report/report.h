// The measurement run and its report sections.
#pragma once

// The program: banner, one reading of the meter on COM1, raw listing, engineering values,
// exit status 0. Never returns.
[[noreturn]] void MeasurementRun();

// Heading "- real values:" and the six converted values of registers 40101 to 40106.
void WriteEngineeringValues();
