# Application assets packaged as Qt resources under ":/assets/...".

file(GLOB EKYC_IMAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/*.png ${CMAKE_SOURCE_DIR}/assets/images/*.gif)
if(EKYC_IMAGE_FILES)
  qt_add_resources(ekyc_core "ekyc_images" PREFIX "/" BASE ${CMAKE_SOURCE_DIR} FILES ${EKYC_IMAGE_FILES})
endif()

# Spoken prompts of the face video (made from tools/sound_prompts/prompts.tsv, committed).
file(GLOB EKYC_SOUND_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sounds/*.mp3)
if(EKYC_SOUND_FILES)
  qt_add_resources(ekyc_core "ekyc_sounds" PREFIX "/" BASE ${CMAKE_SOURCE_DIR} FILES ${EKYC_SOUND_FILES})
endif()

# The four font families the screens name map to Roboto (Apache 2.0, Debian package fonts-roboto),
# which covers Vietnamese; bundling them keeps drawing identical from machine to machine.
set(EKYC_FONT_SOURCE_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF" CACHE PATH "Roboto font files")
set(EKYC_FONT_MAP
  "svn_gilroy=Roboto-Regular.ttf"
  "svn_gilroy_medium=Roboto-Medium.ttf"
  "svn_gilroy_semibold=Roboto-Bold.ttf"
  "svn_gilroy_bold=Roboto-Bold.ttf")
set(EKYC_FONT_FILES)
foreach(entry IN LISTS EKYC_FONT_MAP)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 family)
  list(GET pair 1 file)
  set(dst "${CMAKE_BINARY_DIR}/assets/fonts/${family}.ttf")
  configure_file("${EKYC_FONT_SOURCE_DIR}/${file}" "${dst}" COPYONLY)
  set_source_files_properties("${dst}" PROPERTIES QT_RESOURCE_ALIAS "assets/fonts/${family}.ttf")
  list(APPEND EKYC_FONT_FILES "${dst}")
endforeach()
qt_add_resources(ekyc_core "ekyc_fonts" PREFIX "/" FILES ${EKYC_FONT_FILES})
