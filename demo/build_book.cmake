# Assembles the demo book (cmake -P): GEN, BOOKPACK, SRC, OUT are given by demo/CMakeLists.txt.
# Optional tools (espeak-ng, the DejaVu font, bookpack's later commands) are used when present;
# without them the book is still complete and a note says what was left out.
set(STAGE ${OUT}/stage)
set(BOOK ${OUT}/book)
set(WORK ${OUT}/work)
file(REMOVE_RECURSE ${STAGE} ${BOOK} ${WORK})
file(REMOVE ${OUT}/book.stamp)

# Build-step tools run quietly even in sanitizer builds; the tests check for leaks.
file(MAKE_DIRECTORY ${OUT}/runtime)
file(CHMOD ${OUT}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(RUN ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${OUT}/runtime
        ASAN_OPTIONS=detect_leaks=0)

execute_process(COMMAND ${RUN} ${GEN} ${SRC} ${STAGE} ${BOOK}/run ${WORK} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "demo book: the generator failed (${rc})")
endif()

# The help file is also opened from disk by the help viewer.
file(COPY ${STAGE}/run/help DESTINATION ${BOOK}/run)

find_program(ESPEAK espeak-ng)
if(ESPEAK)
  execute_process(COMMAND ${ESPEAK} -v ru -s 140 -w ${BOOK}/run/sounds/voice.wav
                          "Добро пожаловать в Солнечную систему!"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc)
    message(STATUS "demo book: espeak-ng failed, the greeting stays a melody")
  endif()
else()
  message(STATUS "demo book: espeak-ng not installed, the greeting is a melody")
endif()

# A font of free licence from Debian's packages, registered by the shell while the book runs.
set(FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(EXISTS ${FONT})
  file(COPY ${FONT} DESTINATION ${BOOK}/run)
  if(EXISTS /usr/share/doc/fonts-dejavu-core/copyright)
    file(COPY_FILE /usr/share/doc/fonts-dejavu-core/copyright ${BOOK}/run/DejaVuSans-licence.txt)
  endif()
else()
  message(STATUS "demo book: fonts-dejavu-core not installed, the book ships no font")
endif()

# The fonts page ships a font of free licence (SIL OFL) in its own folder: "installfonts" on that
# page copies it into the reader's font folder.
set(PAGE_FONT /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf)
if(EXISTS ${PAGE_FONT})
  file(COPY ${PAGE_FONT} DESTINATION ${BOOK}/run/fonts)
  if(EXISTS /usr/share/doc/fonts-comfortaa/copyright)
    file(COPY_FILE /usr/share/doc/fonts-comfortaa/copyright ${BOOK}/run/fonts/Comfortaa-licence.txt)
  endif()
else()
  message(STATUS "demo book: fonts-comfortaa not installed, the fonts page ships no font")
endif()

execute_process(COMMAND ${RUN} ${BOOKPACK} --help OUTPUT_VARIABLE help ERROR_VARIABLE help_err)
string(APPEND help "${help_err}")

if(help MATCHES "bookpack index ")
  execute_process(COMMAND ${RUN} ${BOOKPACK} index ${STAGE}/run ${STAGE}/run RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "demo book: bookpack index failed (${rc})")
  endif()
else()
  message(STATUS "demo book: bookpack has no index command yet, the book ships no word index")
endif()
if(help MATCHES "bookpack thesaurus ")
  execute_process(COMMAND ${RUN} ${BOOKPACK} thesaurus ${WORK}/tezaurus.lst ${STAGE}/run/tezaurus.idx
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "demo book: bookpack thesaurus failed (${rc})")
  endif()
else()
  message(STATUS "demo book: bookpack has no thesaurus command yet, the book ships no tezaurus.idx")
endif()

execute_process(COMMAND ${RUN} ${BOOKPACK} pack ${STAGE} ${BOOK}/run/interface.dat
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "demo book: bookpack pack failed (${rc})")
endif()
execute_process(COMMAND ${RUN} ${BOOKPACK} verify ${BOOK}/run/interface.dat
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "demo book: bookpack verify failed (${rc})")
endif()

file(TOUCH ${OUT}/book.stamp)
