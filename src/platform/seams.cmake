# The seams to the operating system: settings, instance bus, single-instance lock, timers, sounds,
# shell and processes, fonts, busy state. Fakes for tests live in eb_platform_fakes.
add_library(eb_platform STATIC
  busy.cpp busy.h
  content_file.cpp content_file.h
  fonts.cpp fonts.h
  instance_bus.cpp instance_bus.h instance_record.h
  instance_lock.cpp instance_lock.h
  local_instance_bus.cpp local_instance_bus.h
  local_windows.cpp local_windows.h
  media_device.cpp media_device.h
  qimage_bytes.cpp qimage_bytes.h
  quiet_output.cpp quiet_output.h
  runtime_folder.cpp runtime_folder.h
  settings.cpp settings.h
  sound.cpp sound.h
  wav.cpp wav.h
  super_timer.cpp super_timer.h
  system_shell.cpp system_shell.h)
target_include_directories(eb_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(eb_platform PUBLIC eb_bookpath eb_store
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Multimedia Qt6::MultimediaWidgets ${CMAKE_DL_LIBS})

add_library(eb_platform_fakes STATIC
  fake/fake_fonts.h
  fake/fake_instance_bus.cpp fake/fake_instance_bus.h
  fake/fake_media_device.h
  fake/fake_settings.cpp fake/fake_settings.h
  fake/fake_shell.h
  fake/fake_sound.h)
target_link_libraries(eb_platform_fakes PUBLIC eb_platform)
