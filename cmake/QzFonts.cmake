# The fonts the font converter (tools/fontconv) turns into ".mvec" files: the built-in default
# font of the engine and the sample tree's text styles, all from Debian's DejaVu fonts.
set(QZ_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
find_file(QZ_DEJAVU_SANS DejaVuSans.ttf PATHS ${QZ_DEJAVU_DIR} REQUIRED NO_DEFAULT_PATH)
find_file(QZ_DEJAVU_SANS_BOLD DejaVuSans-Bold.ttf PATHS ${QZ_DEJAVU_DIR} REQUIRED NO_DEFAULT_PATH)
find_file(QZ_DEJAVU_SERIF_BOLD DejaVuSerif-Bold.ttf PATHS ${QZ_DEJAVU_DIR} REQUIRED NO_DEFAULT_PATH)
set(QZ_FONT_COVERAGE ${CMAKE_SOURCE_DIR}/tools/fontconv/coverage.txt)
