// libFuzzer target: see FuzzHarness.h, lumo::fuzz::stateInformation.
#include "FuzzMain.h"

LUMO_FUZZ_TARGET (stateInformation)
