quillet_fuzz_target(fuzz_au_state LINK quillet::au)
