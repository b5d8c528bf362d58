# The terminal stand-ins of the viewer's console: the PC character set, key
# decoding, the presenter and the keyboard. Only the console links these,
# so tarnel never links ncurses.
# The terminal descriptions come from terminfo (ncurses' tinfo library);
# the key codes are curses' (its header only). No curses screen is made.
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)
find_library(TINFO_LIBRARY NAMES tinfow tinfo REQUIRED)

add_module(cp437 SOURCES cp437.cpp)

add_module(keys SOURCES keys.cpp DEPS cp437)
target_compile_definitions(keys PRIVATE NCURSES_WIDECHAR=1)

add_module(video SOURCES video.cpp video_caps.cpp video_paint.cpp video_diff.cpp
           DEPS cp437 runtime ${TINFO_LIBRARY})
target_compile_definitions(video PRIVATE NCURSES_WIDECHAR=1)

add_module(keyboard SOURCES keyboard.cpp DEPS keys video ${TINFO_LIBRARY})
target_compile_definitions(keyboard PRIVATE NCURSES_WIDECHAR=1)

if(BUILD_TESTING)
  add_module_test(terminal_units_test SOURCES cp437_test.cpp keys_test.cpp video_test.cpp
                  DEPS keys cp437 video)
  target_compile_definitions(terminal_units_test PRIVATE NCURSES_WIDECHAR=1)
endif()
