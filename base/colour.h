// A colour with opacity: four floats, red, green, blue and alpha, each from
// 0 to 1, passed by value.
#pragma once

struct RGBAcolour {
    float r, g, b, a;
};
