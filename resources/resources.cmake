# The built-in resource collection of the client library. Every resource but the fonts
# is written in this folder; the fonts are copied in from installed packages when CMake
# runs, and listed in a resource file generated in the build tree.

# Where scripts/setup.sh unpacks the Source Code Pro package (same default as scripts/env.sh).
if(DEFINED ENV{VU_FONT_CACHE} AND NOT "$ENV{VU_FONT_CACHE}" STREQUAL "")
  set(vu_default_font_cache "$ENV{VU_FONT_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(vu_default_font_cache "$ENV{XDG_CACHE_HOME}/vuclient-fonts")
else()
  set(vu_default_font_cache "$ENV{HOME}/.cache/vuclient-fonts")
endif()
set(VU_FONT_CACHE "${vu_default_font_cache}" CACHE PATH "Folder holding the unpacked source-code-pro npm package")
set(VU_OPEN_SANS_DIR "/usr/share/fonts/truetype/open-sans" CACHE PATH "Open Sans fonts (Debian fonts-open-sans)")
set(VU_MATERIAL_ICONS_DIR "/usr/share/fonts/truetype/material-design-icons-iconfont" CACHE PATH
    "Material Icons font (Debian fonts-material-design-icons-iconfont)")

set(vu_fonts
  "${VU_MATERIAL_ICONS_DIR}/MaterialIcons-Regular.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-Bold.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-BoldItalic.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-ExtraBold.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-ExtraBoldItalic.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-Italic.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-Light.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-LightItalic.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-Regular.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-Semibold.ttf"
  "${VU_OPEN_SANS_DIR}/OpenSans-SemiboldItalic.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Black.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Bold.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-ExtraLight.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Light.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Medium.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Regular.ttf"
  "${VU_FONT_CACHE}/package/TTF/SourceCodePro-Semibold.ttf")

set(vu_font_dir "${CMAKE_CURRENT_BINARY_DIR}/vufonts")
set(vu_font_qrc_body "")
foreach(font ${vu_fonts})
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Built-in font ${font} is missing: run scripts/setup.sh (or set VU_FONT_CACHE).")
  endif()
  get_filename_component(font_name "${font}" NAME)
  # configure_file copies again whenever the installed font changes.
  configure_file("${font}" "${vu_font_dir}/fonts/${font_name}" COPYONLY)
  string(APPEND vu_font_qrc_body "        <file>fonts/${font_name}</file>\n")
endforeach()
# Written only when its content changes, so that the resource compiler does not run again.
set(vu_font_qrc_content
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${vu_font_qrc_body}    </qresource>\n</RCC>\n")
file(WRITE "${vu_font_dir}/vufonts.qrc.in" "${vu_font_qrc_content}")
configure_file("${vu_font_dir}/vufonts.qrc.in" "${vu_font_dir}/vufonts.qrc" COPYONLY)

target_sources(vucore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VuResources.h
  ${CMAKE_CURRENT_LIST_DIR}/VuResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vuresources.qrc
  "${vu_font_dir}/vufonts.qrc")
