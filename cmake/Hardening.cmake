# The hardening Debian builds its own packages with (dpkg-buildflags): stack protection,
# fortified C library calls and a read-only relocation table bound at start-up. Fortification
# needs an optimised build, so a Debug build (the sanitizers') goes without it.
if(NOT WIN32 AND NOT MSVC)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
