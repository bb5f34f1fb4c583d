# The hardening Debian builds its own packages with (dpkg-buildflags): stack protection,
# fortified C library calls and a read-only relocation table bound at start-up. The code between
# speedconf_hardening_begin() and speedconf_hardening_end() gets it: what the packages ship.
# Tests, benchmarks and fuzz targets, which are not shipped, stay as they were. Fortification
# needs an optimised build, so a Debug build (the sanitizers') goes without it.
set(speedconf_hardening_applies OFF)
if(NOT WIN32 AND NOT MSVC)
  set(speedconf_hardening_applies ON)
endif()

macro(speedconf_hardening_begin)
  if(speedconf_hardening_applies)
    get_directory_property(speedconf_plain_compile_options COMPILE_OPTIONS)
    get_directory_property(speedconf_plain_compile_definitions COMPILE_DEFINITIONS)
    get_directory_property(speedconf_plain_link_options LINK_OPTIONS)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endmacro()

macro(speedconf_hardening_end)
  if(speedconf_hardening_applies)
    set_directory_properties(PROPERTIES
      COMPILE_OPTIONS "${speedconf_plain_compile_options}"
      COMPILE_DEFINITIONS "${speedconf_plain_compile_definitions}"
      LINK_OPTIONS "${speedconf_plain_link_options}")
  endif()
endmacro()
