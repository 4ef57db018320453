-- init: runs while the engine starts, before the game exists. It may only
-- load sprite sheets (and define functions): the engine takes its font
-- "fontg.png" and the hero's sheet "kel_2.png" from here, and every other
-- sheet is loaded here too so that levels never name an unloaded sheet
-- (which ends the game).
local sheets = {
    "fontg.png",   -- bitmap font, 96 glyphs from code 32, 10 x 16
    "kel_2.png",   -- the hero, 512 x 512, drawn at 1/16
    "bullets.png", -- enemy bullets, 32 x 32
    "herofx.png",  -- hero shots, hitbox, icons, 32 x 32
    "enemies.png", -- four enemy types, 64 x 64
    "boss.png",    -- the boss, 256 x 256
    "fx.png",      -- glow, ring, explosion, 64 x 64
    "banner.png",  -- captions, 320 x 48
    "bar.png",     -- the boss's life bar, 300 x 8
    "enemies3.png", -- the third stage's four enemy types, 64 x 64
    "boss3.png",    -- the third stage's boss and mid-boss, 256 x 256
}
for _, name in ipairs(sheets) do
    spritesheet_load(name)
end
