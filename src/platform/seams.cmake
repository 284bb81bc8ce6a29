# The seams to the operating system: settings, instance bus, single-instance lock, timers, sounds,
# shell and processes, fonts, busy state. Fakes for tests live in eb_platform_fakes.
# Waits that run events (modal windows, event loops of our own) and the deletion that waits for
# them: a library of its own, since the HTML viewers below the other seams use it too.
add_library(eb_nested_loop STATIC nested_loop.cpp nested_loop.h)
target_include_directories(eb_nested_loop PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(eb_nested_loop PUBLIC Qt6::Core Qt6::Widgets)

# Skin captions drawn onto pictures: the windows and the authors' tool draw them alike.
add_library(eb_caption_text STATIC caption_text.cpp caption_text.h)
target_include_directories(eb_caption_text PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(eb_caption_text PUBLIC Qt6::Gui)

add_library(eb_platform STATIC
  book_locale.cpp book_locale.h
  busy.cpp busy.h
  content_file.cpp content_file.h
  display_server.cpp display_server.h
  fonts.cpp fonts.h
  access_list.h
  edit_keys.cpp edit_keys.h
  letter_keys.h
  instance_bus.cpp instance_bus.h instance_record.h
  instance_lock.cpp instance_lock.h
  local_instance_bus.cpp local_instance_bus.h
  local_time.cpp local_time.h
  local_windows.cpp local_windows.h
  media_device.cpp media_device.h media_files.cpp media_files.h
  multimedia_loader.cpp multimedia_module.h
  qimage_bytes.cpp qimage_bytes.h
  quiet_output.cpp quiet_output.h
  runtime_folder.cpp runtime_folder.h
  settings.cpp settings.h
  starter_watch.cpp starter_watch.h
  sound.cpp sound.h
  wav.cpp wav.h
  super_timer.cpp super_timer.h
  system_shell.cpp system_shell.h
  warm_up.cpp warm_up.h
  x11_colormap.cpp x11_colormap.h)
target_include_directories(eb_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(eb_platform PUBLIC eb_nested_loop eb_bookpath eb_store
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus ${CMAKE_DL_LIBS})
# Qt's font database reads the system's fonts through fontconfig; the warm-up starts that reading
# before the application object exists.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(eb_platform PRIVATE PkgConfig::FONTCONFIG)
# The windows' colormap on X11 is set through the connection Qt's platform holds.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(eb_platform PRIVATE PkgConfig::XCB)

# Qt Multimedia and the sound server's libraries are loaded only with the first sound or clip:
# the backends behind QtMediaDevice and QtSoundPlayer are a module of their own, put next to the
# program in the build tree and under the library folder by the install.
include(GNUInstallDirs)
set(EB_MULTIMEDIA_MODULE_NAME ebook-shell-multimedia.so)
set(EB_MULTIMEDIA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/ebook-shell)
add_library(eb_multimedia MODULE
  mm_entry.cpp mm_host.h
  mm_media_device.cpp
  mm_sound.cpp
  media_files.cpp media_files.h
  wav.cpp wav.h)
set_target_properties(eb_multimedia PROPERTIES
  PREFIX "" OUTPUT_NAME ebook-shell-multimedia
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src/app)
target_include_directories(eb_multimedia PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(eb_multimedia PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Multimedia Qt6::MultimediaWidgets)
install(TARGETS eb_multimedia LIBRARY DESTINATION ${EB_MULTIMEDIA_INSTALL_DIR})

file(RELATIVE_PATH eb_multimedia_rel ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${EB_MULTIMEDIA_INSTALL_DIR})
set_source_files_properties(multimedia_loader.cpp PROPERTIES COMPILE_DEFINITIONS
  "EB_MULTIMEDIA_MODULE_NAME=\"${EB_MULTIMEDIA_MODULE_NAME}\";EB_MULTIMEDIA_INSTALL_REL=\"${eb_multimedia_rel}\";EB_MULTIMEDIA_BUILD_PATH=\"$<TARGET_FILE:eb_multimedia>\"")
# Whatever uses the seams can play: the module is built with them.
add_dependencies(eb_platform eb_multimedia)

add_library(eb_platform_fakes STATIC
  fake/fake_fonts.h
  fake/fake_instance_bus.cpp fake/fake_instance_bus.h
  fake/fake_media_device.h
  fake/fake_settings.cpp fake/fake_settings.h
  fake/fake_shell.h
  fake/fake_sound.h)
target_link_libraries(eb_platform_fakes PUBLIC eb_platform)
