// libFuzzer target: see FuzzHarness.h, lumo::fuzz::presetFile.
#include "FuzzMain.h"

LUMO_FUZZ_TARGET (presetFile)
