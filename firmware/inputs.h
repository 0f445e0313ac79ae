// Input sources: numbering, values and names.
#pragma once
#include <cstdint>
void INPUT_CheckChanges();


