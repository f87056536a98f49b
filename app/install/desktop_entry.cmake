# Run by `cmake --install`: writes the desktop entry for the root chosen at
# install time (the program's absolute path, since a root under the home folder
# is on no search path) and installs it under share/applications.
# Set by the install rule: QUILLET_DESKTOP_TEMPLATE, QUILLET_DESKTOP_OUT.
get_filename_component(program "${CMAKE_INSTALL_PREFIX}/bin/quillet" ABSOLUTE)
# Exec takes one quoted argument: inside the quotes \ " ` $ are escaped with a
# backslash, then every backslash is doubled again by the rule of the entry's
# strings; % would start a field code and is written %%.
string(REPLACE "\\" "\\\\" exec "${program}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(QUILLET_EXEC "\"${exec}\"")
# TryExec is a plain string: only the backslash is escaped.
string(REPLACE "\\" "\\\\" QUILLET_TRY_EXEC "${program}")
# A folder of this install's own: installs from one build into other roots may
# run at once.
string(SHA256 run "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(out "${QUILLET_DESKTOP_OUT}/${run}")
configure_file("${QUILLET_DESKTOP_TEMPLATE}" "${out}/quillet.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${out}/quillet.desktop")
file(REMOVE_RECURSE "${out}")
