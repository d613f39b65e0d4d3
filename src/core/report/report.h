// The report's section of engineering values, which the measurement run writes last.
#pragma once

// Heading "- real values:" and the six converted values of registers 40101 to 40106.
void WriteEngineeringValues();
