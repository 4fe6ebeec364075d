// The program's icon: a yellow vertex with an edge bending around a grey one to a second vertex.
#pragma once

static const char* const kelvara_icon_xpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #000000",
    "+ c #FFFF00",
    "@ c #B7B7B7",
    "                ",
    " ......         ",
    " .++++.         ",
    " .++++.         ",
    " .++++........  ",
    " ......      .  ",
    "             .  ",
    "      @@@@   .  ",
    "      @@@@   .  ",
    "      @@@@   .  ",
    "             .  ",
    "          ......",
    "          .++++.",
    "          .++++.",
    "          .++++.",
    "          ......"};
