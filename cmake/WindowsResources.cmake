# Windows resources of a program: the icon of the Debian package, version information from
# project(VERSION), and a manifest; built with windres.
#   speedconf_windows_resources(TARGET DESCRIPTION text [WINDOW])
# WINDOW adds what a window program needs: per-monitor DPI awareness and common controls 6.
enable_language(RC)

# The icon at the sizes Windows shows, drawn from the package's SVG and packed by ImageMagick
# (Debian's name for its convert, or ImageMagick 7's; never a plain "convert", which on Windows
# is the file system converter). Where the tools are missing (on Windows itself, as a rule) the
# programs are built without resources.
find_program(SPEEDCONF_RSVG_CONVERT rsvg-convert)
find_program(SPEEDCONF_IMAGEMAGICK_CONVERT NAMES convert-im6.q16 magick)
if(NOT SPEEDCONF_RSVG_CONVERT OR NOT SPEEDCONF_IMAGEMAGICK_CONVERT)
  message(STATUS "rsvg-convert or ImageMagick's convert not found: the programs have no icon, "
                 "version information or manifest")
  function(speedconf_windows_resources target)
  endfunction()
  return()
endif()
set(speedconf_icon ${PROJECT_BINARY_DIR}/windows-resources/speedconf.ico)
set(speedconf_icon_pngs)
set(speedconf_icon_commands)
foreach(size IN ITEMS 16 20 24 32 40 48 64 256)
  set(png ${PROJECT_BINARY_DIR}/windows-resources/speedconf-${size}.png)
  list(APPEND speedconf_icon_pngs ${png})
  list(APPEND speedconf_icon_commands
       COMMAND ${SPEEDCONF_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/packaging/speedconf.svg)
endforeach()
add_custom_command(
  OUTPUT ${speedconf_icon}
  ${speedconf_icon_commands}
  COMMAND ${SPEEDCONF_IMAGEMAGICK_CONVERT} ${speedconf_icon_pngs} ${speedconf_icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/speedconf.svg
  COMMENT "The programs' icon from packaging/speedconf.svg"
  VERBATIM)
add_custom_target(speedconf_windows_icon DEPENDS ${speedconf_icon})

function(speedconf_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOW" "DESCRIPTION" "")
  get_target_property(RESOURCE_NAME ${target} OUTPUT_NAME)
  if(NOT RESOURCE_NAME)
    set(RESOURCE_NAME ${target})
  endif()
  set(RESOURCE_DESCRIPTION "${arg_DESCRIPTION}")
  set(RESOURCE_ICON ${speedconf_icon})
  set(RESOURCE_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(RESOURCE_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(RESOURCE_WINDOW_SETTINGS "")
  set(RESOURCE_DEPENDENCIES "")
  if(arg_WINDOW)
    string(CONCAT RESOURCE_WINDOW_SETTINGS
           "\n      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"
           "\n      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
    string(CONCAT RESOURCE_DEPENDENCIES
           "\n  <dependency>\n    <dependentAssembly>"
           "\n      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
           " processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
           "\n    </dependentAssembly>\n  </dependency>")
  endif()
  set(folder ${PROJECT_BINARY_DIR}/windows-resources)
  set(RESOURCE_MANIFEST ${folder}/${RESOURCE_NAME}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${RESOURCE_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${folder}/${RESOURCE_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${RESOURCE_NAME}.rc)
  set_source_files_properties(${folder}/${RESOURCE_NAME}.rc TARGET_DIRECTORY ${target} PROPERTIES
                              OBJECT_DEPENDS "${speedconf_icon};${RESOURCE_MANIFEST}")
  add_dependencies(${target} speedconf_windows_icon)
endfunction()
