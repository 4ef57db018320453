// The parser of sprite-sheet descriptions (".spr" files): a header line
// "<width>x<height>;" and a body of integers grouped into animations by
// semicolons, with "#" comments. It reads bytes from any source and depends
// on nothing but the logging helper, so it can be exercised on bytes held in
// memory. Every body byte has a meaning; only the header reports errors.
#pragma once

#include <string>
#include <vector>

using SAnimationTable = std::vector<std::vector<int>>;

// The result of parsing. Frame sizes that are missing, 0 or above 65535
// come back as 0; no animation in the table is ever empty.
struct SSheetDescription {
    unsigned short frame_width = 0;
    unsigned short frame_height = 0;
    SAnimationTable animations;
};

// Reads one byte; returns false at the end of the input.
using SByteSource = bool (*)(void* context, unsigned char& byte);

// Header bytes that are neither digits nor a width "x" or height ";" after
// digits write the parse message ("char:", the byte, " string:", the pending
// digits, a line end, then ".Parsing error!" without one) and are skipped;
// after ten such messages the rest are counted, and the count ends the last
// message's line (" (and N more in this header)").
SSheetDescription parse_sheet_description(SByteSource next, void* context);
SSheetDescription parse_sheet_description(const std::string& bytes);
