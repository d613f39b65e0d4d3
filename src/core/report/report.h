// The measurement run and its report sections.
#pragma once

// Heading "- real values:" and the six converted values of registers 40101 to 40106.
void WriteEngineeringValues();
