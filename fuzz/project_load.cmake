quillet_fuzz_target(fuzz_project_load LINK quillet::core)
