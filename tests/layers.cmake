# The layer order of layers.txt, the OS headers kept to the back-ends, and README's table of folders.
add_test(NAME layers_hold COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/check_layers.sh" "${PROJECT_SOURCE_DIR}")
set_tests_properties(layers_hold PROPERTIES LABELS whole_program TIMEOUT 60)
