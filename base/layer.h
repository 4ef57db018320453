// The draw layers of sprites. The engine draws layer 0, then the
// particles, then layers 1 to 5 in this order; a sprite in any other layer
// moves but is never drawn. Scripts see the same values as the global
// constants LAYER_... .
#pragma once

enum Layer : int {
    LAYER_BACKGROUND = 0,
    LAYER_ENEMY_BULLET = 1,
    LAYER_ENEMY = 2,
    LAYER_HERO_BULLET = 3,
    LAYER_HERO = 4,
    LAYER_EMBLEM = 5,
};
