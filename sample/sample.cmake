# The sample magazine, built from its sources into build/sample/ as an editor would: the kit
# makes the font, the generator programs make the pictures and the music into build/sample-src/
# beside a copy of the written sources, and the kit builds the magazine from there.
#
# The font: first the glyphs drawn for the project in sample/fonts/ (the accented capitals at the
# capitals' full height, and the square the console fonts lack), then console-data's 8x12 fonts
# (GPL-2), Latin-2 (its glyphs in ISO-8859-2 order, no Unicode table) for the letters, Latin-1
# (with its table) for the box drawing, shades, blocks and guillemets that Latin-2 lacks. The
# template of 'vorxkit new' makes its font from the same three.
set(VORX_SAMPLE_DRAWN_GLYPHS ${CMAKE_SOURCE_DIR}/sample/fonts/extra-glyphs.bdf)
set(VORX_SAMPLE_CONSOLE_FONTS /usr/share/consolefonts/lat2-12.psf.gz /usr/share/consolefonts/lat1-12.psf.gz
    CACHE STRING "8x12 console fonts the sample's font is made from, the first in ISO-8859-2 order")
set(VORX_SAMPLE_FONT_SOURCES ${VORX_SAMPLE_DRAWN_GLYPHS} ${VORX_SAMPLE_CONSOLE_FONTS})

set(sample_src ${CMAKE_BINARY_DIR}/sample-src)
set(sample_out ${CMAKE_BINARY_DIR}/sample)

add_custom_command(
  OUTPUT ${sample_src}/fnt.fnt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_src}
  COMMAND vorxkit font --encoding ISO-8859-2 ${VORX_SAMPLE_FONT_SOURCES} ${sample_src}/fnt.fnt
  DEPENDS vorxkit ${VORX_SAMPLE_FONT_SOURCES}
  COMMENT "Sample magazine: converting the font")

set(sample_pictures palette.txt logo.png page.png panel.png sections.png title1.png title2.png)
list(TRANSFORM sample_pictures PREPEND ${sample_src}/ OUTPUT_VARIABLE sample_picture_files)
add_custom_command(
  OUTPUT ${sample_picture_files}
  COMMAND make_pictures ${sample_src}/fnt.fnt ${sample_src}
  DEPENDS make_pictures ${sample_src}/fnt.fnt
  COMMENT "Sample magazine: drawing the pictures")

add_custom_command(
  OUTPUT ${sample_src}/simply.mod
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_src}
  COMMAND make_music ${sample_src}/simply.mod
  DEPENDS make_music
  COMMENT "Sample magazine: composing the music")

file(GLOB sample_articles CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sample/articles/*.txt)
add_custom_command(
  OUTPUT ${sample_src}/magazine.txt ${sample_src}/contents.txt ${sample_src}/tour.script
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${sample_src}/articles
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_src}/articles
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_articles} ${sample_src}/articles/
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/sample/magazine.txt ${CMAKE_SOURCE_DIR}/sample/contents.txt
          ${CMAKE_SOURCE_DIR}/sample/tour.script ${sample_src}/
  DEPENDS ${sample_articles} ${CMAKE_SOURCE_DIR}/sample/magazine.txt ${CMAKE_SOURCE_DIR}/sample/contents.txt
          ${CMAKE_SOURCE_DIR}/sample/tour.script
  COMMENT "Sample magazine: copying the texts")

add_custom_command(
  OUTPUT ${sample_out}/vorx.AVD ${sample_out}/vorx.cfg ${sample_out}/simply.mod
  COMMAND vorxkit build ${sample_src} -o ${sample_out}
  DEPENDS vorxkit ${sample_src}/fnt.fnt ${sample_picture_files} ${sample_src}/simply.mod
          ${sample_src}/magazine.txt ${sample_src}/contents.txt ${sample_src}/tour.script
  COMMENT "Sample magazine: building it with the kit into ${sample_out}")
add_custom_target(sample ALL DEPENDS ${sample_out}/vorx.AVD)
