// libFuzzer target: see FuzzHarness.h, lumo::fuzz::parameterText.
#include "FuzzMain.h"

LUMO_FUZZ_TARGET (parameterText)
