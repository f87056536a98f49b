quillet_fuzz_target(fuzz_import LINK quillet::core)
