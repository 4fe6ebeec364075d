# Writes the program's icon from icon.h as an XPM file for the desktop's icon theme:
# cmake -DHEADER=icon.h -DOUT=kelvara.xpm -P icon_file.cmake
file(READ ${HEADER} text)
string(FIND "${text}" "{" open)
string(FIND "${text}" "};" close)
if(open EQUAL -1 OR close EQUAL -1)
  message(FATAL_ERROR "${HEADER}: no XPM array")
endif()
math(EXPR length "${close} - ${open} + 2")
string(SUBSTRING "${text}" ${open} ${length} rows)
file(WRITE ${OUT} "/* XPM */\nstatic const char* kelvara[] = ${rows}\n")
