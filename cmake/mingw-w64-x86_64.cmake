# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model), tests run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-compilers.cmake)

# Static runtime: Wine does not find the MinGW runtime DLLs, and a program that misses one
# exits without a word.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(SPEEDCONF_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/wine-test-run.sh ${SPEEDCONF_WINE})

# The static Qt for MinGW-w64 that scripts/packaging/build-qt-mingw.sh builds, with Debian's native Qt of
# the same version for the host tools (moc, uic, rcc).
if(NOT DEFINED SPEEDCONF_QT_MINGW_DIR)
  if(DEFINED ENV{SPEEDCONF_QT_MINGW_DIR})
    set(SPEEDCONF_QT_MINGW_DIR "$ENV{SPEEDCONF_QT_MINGW_DIR}")
  else()
    set(SPEEDCONF_QT_MINGW_DIR /var/cache/speedconf/qt-6.4.2-mingw-w64)
  endif()
endif()
set(SPEEDCONF_QT_MINGW_DIR "${SPEEDCONF_QT_MINGW_DIR}" CACHE PATH "Static Qt for MinGW-w64 (scripts/packaging/build-qt-mingw.sh)")
list(PREPEND CMAKE_FIND_ROOT_PATH ${SPEEDCONF_QT_MINGW_DIR})
list(PREPEND CMAKE_PREFIX_PATH ${SPEEDCONF_QT_MINGW_DIR})
set(QT_HOST_PATH /usr CACHE PATH "Host Qt for the build tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "Host Qt's package files")
