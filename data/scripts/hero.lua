-- hero: the player's side of the game and the small library that levels
-- share. It owns the hero's shots and their hits on enemies (the engine only
-- tests enemy bullets against the hero), focus mode, grazes, lives and
-- invulnerability, game over, the status strip at the top of the playfield
-- and the sound book-keeping.
--
-- The engine calls the hero_ callbacks below through protected calls: they
-- never wait. Per-frame work runs in the hero thread started at the end of
-- this file, whose first act is to wait for the first frame of play (while
-- this file loads, the game does not exist yet).
--
-- The globals it gives levels carry annotations for the Lua language server
-- (the --- lines above each); `vexal --lua-api` makes the editor's
-- definitions and luacheck's list of globals from them, so a helper added
-- here for levels gets its --- lines too.

---A cell of herofx.png: the shot, the focused shot, the hit box, an
---option, the ring, a spark, a life and the graze icon.
---@type integer
FX_SHOT, FX_FOCUS_SHOT, FX_HITBOX, FX_OPTION, FX_RING, FX_SPARK, FX_LIFE, FX_GRAZE =
    0, 1, 2, 3, 4, 5, 6, 7

---Frames the ship cannot be hit after it lost a life.
---@type integer
INVULNERABLE_FRAMES = 120
---The centre line of the status strip at the top of the field, pixels.
---@type integer
STRIP_Y = 440

---Whether the last life is lost (the hero script sets it).
---@type boolean
game_over = false
---Whether the stage is cleared: a level sets it when its boss is beaten,
---and the hero's shots and callbacks stop.
---@type boolean
stage_clear = false

-- The score: enemies destroyed (ten points for each point of their life),
-- grazes (ten points each, times the difficulty), bullets cleared (two
-- each) and, when the stage is cleared, 10,000 for every life left. The main
-- game carries it from stage to stage, with the lives, the grazes and the
-- bombs (game_end hands them over, game_carried takes them back); practice
-- from a mark starts it afresh there.
---The score shown at the foot of the field.
---@type integer
score = 0
---Adds to the score.
---@param points integer whole points
function score_add(points)
    score = score + points
end

---------------------------------------------------------------------------
-- Sounds, by file name. Any of them may be asked for every frame: the sound
-- box starts each at most once per mixing buffer and as four copies at
-- most, so none piles up and the mixer's channels never run out.
---The sound files the hero script loads at the first frame.
---@type string[]
SOUND_FILES = {"shot.wav", "graze.wav", "hit.wav", "enemy_shot.wav", "explode.wav",
               "boss_explode.wav"}
---The sounds of SOUND_FILES by file name, loaded at the first frame.
---@type table<string, integer>
sounds = {}

---Plays a sound of SOUND_FILES (the sound box keeps it from piling up).
---@param name string its file name, e.g. "explode.wav"
function sfx(name)
    local id = sounds[name]
    if id ~= nil then
        sound_play(id)
    end
end

---------------------------------------------------------------------------
-- Watching sprites and bullets. Identifiers are reused, and a removed
-- watched identifier stays remembered until one question collects it. So a
-- watcher asks right after creating an object until the answer is false:
-- the first true, if any, was a stale memory of an earlier owner.
---Asks sprite_destroyed until the new sprite is watched afresh.
---@param id integer sprite
function watch_sprite(id)
    for _ = 1, 3 do
        if not sprite_destroyed(id) then
            return
        end
    end
end

---Asks enbullet_destroyed until the new bullet is watched afresh.
---@param id integer bullet
function watch_bullet(id)
    for _ = 1, 3 do
        if not enbullet_destroyed(id) then
            return
        end
    end
end

---The highest bullet identifier handed out (levels that count their
---bullets use it).
---@type integer
bullet_high = 0
---Notes a bullet in bullet_high; returns it.
---@param id integer? bullet
---@return integer? id
function note_bullet(id)
    if id and id > bullet_high then
        bullet_high = id
    end
    return id
end

---Every bullet and laser on the field turns into sparks, two points each.
---@return integer cleared how many
function clear_bullets()
    local cleared = enbullet_clear(0, 0, -1)
    score_add(cleared * 2)
    return cleared
end

---------------------------------------------------------------------------
-- Text drawn with sprites of the font sheet: one sprite per character,
-- cell = code - 32, 9 pixels apart (the font's advance).
---Draws text with sprites of the font, one a character.
---@param text string
---@param x number the left edge, pixels
---@param y number pixels
---@param layer? integer LAYER_ constant; LAYER_EMBLEM when left out
---@return integer[] glyphs the sprites
function text_create(text, x, y, layer)
    local glyphs = {}
    for i = 1, #text do
        local s = sprite_create("fontg.png", layer or LAYER_EMBLEM)
        sprite_set_frame(s, string.byte(text, i) - 32)
        sprite_set_position(s, x + (i - 1) * 9 + 5, y, 0)
        glyphs[i] = s
    end
    return glyphs
end

---Shows other text on the glyphs (as many characters as there are glyphs).
---@param glyphs integer[] from text_create
---@param text string
function text_change(glyphs, text)
    for i = 1, #glyphs do
        local code = string.byte(text, i) or 32
        sprite_set_frame(glyphs[i], code - 32)
    end
end

---Tints the glyphs.
---@param glyphs integer[] from text_create
---@param r number 0 to 1
---@param g number 0 to 1
---@param b number 0 to 1
function text_tint(glyphs, r, g, b)
    for i = 1, #glyphs do
        sprite_set_tint(glyphs[i], r, g, b)
    end
end

---Removes the glyphs.
---@param glyphs integer[] from text_create
function text_remove(glyphs)
    for i = 1, #glyphs do
        sprite_destroy(glyphs[i])
        sprite_destroyed(glyphs[i])
    end
end

---Text centred on the field's middle line.
---@param text string
---@param y number pixels
---@param layer? integer LAYER_ constant; LAYER_EMBLEM when left out
---@return integer[] glyphs the sprites
function text_centred(text, y, layer)
    return text_create(text, 192 - math.floor(#text * 9 / 2), y, layer)
end

---------------------------------------------------------------------------
-- Particles.
---Particles that fly out from (x, y) in random directions.
---@param x number pixels
---@param y number pixels
---@param count integer particles
---@param r number 0 to 1
---@param g number 0 to 1
---@param b number 0 to 1
---@param life? integer frames; 30 when left out
function burst(x, y, count, r, g, b, life)
    particle_set_colour(r, g, b, 1)
    for _ = 1, count do
        particle_create_from(x, y, life or 30)
    end
end

---Particles that come together at (x, y).
---@param x number pixels
---@param y number pixels
---@param count integer particles
---@param r number 0 to 1
---@param g number 0 to 1
---@param b number 0 to 1
---@param life? integer frames; 30 when left out
function implode(x, y, count, r, g, b, life)
    particle_set_colour(r, g, b, 0.8)
    for _ = 1, count do
        particle_create_to(x, y, life or 30)
    end
end

---An explosion: a flash, the animated blast with its halo and sparks.
---@param x number pixels
---@param y number pixels
---@param size number 1 for an ordinary enemy
function explosion(x, y, size)
    local blast = sprite_create("fx.png", LAYER_EMBLEM)
    sprite_set_position(blast, x, y, math.random(0, 359))
    sprite_start_animation(blast, 1, 0)
    sprite_set_scale(blast, size)
    sprite_set_blur(blast, 1)
    sprite_set_decay(blast, 18)
    local flash = sprite_create("fx.png", LAYER_EMBLEM)
    sprite_set_frame(flash, 0)
    sprite_set_position(flash, x, y, 0)
    sprite_set_scale(flash, size * 1.5)
    sprite_set_tint(flash, 1, 0.8, 0.5)
    sprite_set_alpha_speed(flash, -0.08)
    sprite_set_decay(flash, 14)
    burst(x, y, math.floor(16 * size), 1, 0.75, 0.3, 35)
    burst(x, y, math.floor(8 * size), 1, 1, 0.9, 20)
end

---------------------------------------------------------------------------
-- Enemies. A level registers each enemy sprite; the hero's shots lower its
-- hp, flash it and mark it dead at 0. The level's own thread for the enemy
-- sees enemy_alive() turn false (dead, or gone off the field) and acts.

---An enemy the hero's shots can hit (enemy_add, enemy_spawn).
---@class vexal.enemy
---@field id integer its sprite
---@field hp number life left
---@field max number life at the start
---@field r number hit radius, pixels
---@field x number where its sprite was last seen, pixels
---@field y number
---@field dead boolean the hero's shots took its last life
---@field gone boolean its sprite is gone

---The enemies registered and not gone yet.
---@type vexal.enemy[]
enemies = {}
local shots = {}

-- A number handed out anew: whatever the shots and enemies held under it
-- has gone, though watch_sprite has just collected its removal for the new
-- sprite (so asking about the old one would find the new one alive).
local function forget_number(id)
    for i = #shots, 1, -1 do
        if shots[i].id == id then
            table.remove(shots, i)
        end
    end
    for _, e in ipairs(enemies) do
        if e.id == id then
            e.gone = true
        end
    end
end

---Registers an enemy sprite for the hero's shots.
---@param id integer sprite
---@param hp number life
---@param radius number hit radius, pixels
---@return vexal.enemy e
function enemy_add(id, hp, radius)
    forget_number(id)
    watch_sprite(id)
    local e = {id = id, hp = hp, max = hp, r = radius, x = 0, y = 0,
               dead = false, gone = false, checked = -1, flash = 0,
               tint = {1, 1, 1}}
    enemies[#enemies + 1] = e
    return e
end

-- Asks the sprite manager at most once per frame, since only one question
-- may collect a removal.
---Whether the enemy's sprite still exists (its x and y brought up to date).
---@param e vexal.enemy
---@return boolean present
function enemy_present(e)
    if e.gone then
        return false
    end
    local now = engine_get_frame()
    if e.checked ~= now then
        e.checked = now
        if sprite_destroyed(e.id) then
            e.gone = true
            return false
        end
        local x, y = sprite_get_position(e.id)
        if x then
            e.x, e.y = x, y
        end
    end
    return true
end

---Whether the enemy is there and not dead.
---@param e vexal.enemy
---@return boolean alive
function enemy_alive(e)
    return enemy_present(e) and not e.dead
end

-- The removal is collected at once, so the identifier is clean for its
-- next owner.
---Removes the enemy's sprite now.
---@param e vexal.enemy
function enemy_remove(e)
    if not e.gone then
        sprite_destroy(e.id)
        sprite_destroyed(e.id)
        e.gone = true
    end
end

---The usual death: points, explosion, sound, sprite removed.
---@param e vexal.enemy
---@param size? number of the explosion; 1 when left out
function enemy_kill(e, size)
    score_add(e.max * 10)
    if enemy_present(e) then
        explosion(e.x, e.y, size or 1)
    end
    sfx("explode.wav")
    enemy_remove(e)
end

local function enemy_tint(e, r, g, b)
    e.tint = {r, g, b}
    sprite_set_tint(e.id, r, g, b)
end
---Tints the enemy (its hits flash it and come back to this tint).
---@param e vexal.enemy
---@param r number 0 to 1
---@param g number 0 to 1
---@param b number 0 to 1
enemy_set_tint = enemy_tint

---An enemy drawn with an animation of enemies.png (or of sheet) at (x, y),
---registered with its life and hit radius.
---@param kind integer animation, from 1
---@param x number pixels
---@param y number pixels
---@param hp number life
---@param radius number hit radius, pixels
---@param tint? number[] {r, g, b}, 0 to 1 each
---@param sheet? string sheet name; "enemies.png" when left out
---@return vexal.enemy e
function enemy_spawn(kind, x, y, hp, radius, tint, sheet)
    local s = sprite_create(sheet or "enemies.png", LAYER_ENEMY)
    sprite_start_animation(s, kind, 0)
    sprite_set_position(s, x, y, 0)
    local e = enemy_add(s, hp, radius)
    if tint then
        enemy_tint(e, tint[1], tint[2], tint[3])
    end
    return e
end

---The end of an enemy's thread: one that the hero's shots killed
---explodes; one that left the field is gone already.
---@param e vexal.enemy
function enemy_end(e)
    if e.dead then
        enemy_kill(e)
    end
end

---------------------------------------------------------------------------
-- Status strip: a dark band along the top of the playfield with the lives
-- (ship icons) and the graze count.
local strip = {}
local life_icons = {}
local graze_digits = nil
local shown_graze = -1
local score_digits = nil
local shown_score = -1

local function status_create()
    strip.band = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(strip.band, 0)
    sprite_set_scale(strip.band, 2)
    sprite_set_position(strip.band, 192, STRIP_Y, 0)
    strip.life = text_create("LIFE", 6, STRIP_Y)
    text_tint(strip.life, 0.7, 0.9, 1)
    for i = 1, 8 do
        local s = sprite_create("herofx.png", LAYER_EMBLEM)
        sprite_set_frame(s, FX_LIFE)
        sprite_set_scale(s, 0.5)
        sprite_set_position(s, 52 + (i - 1) * 15, STRIP_Y, 0)
        life_icons[i] = s
    end
    local icon = sprite_create("herofx.png", LAYER_EMBLEM)
    sprite_set_frame(icon, FX_GRAZE)
    sprite_set_scale(icon, 0.45)
    sprite_set_position(icon, 252, STRIP_Y, 0)
    strip.graze = text_create("GRAZE", 262, STRIP_Y)
    text_tint(strip.graze, 1, 0.8, 0.8)
    graze_digits = text_create("00000", 314, STRIP_Y)
    -- The score at the foot of the field, right (the frame rate is left).
    strip.score = text_create("SCORE", 240, 12)
    text_tint(strip.score, 1, 0.95, 0.6)
    score_digits = text_create("00000000", 294, 12)
end

local function status_update()
    for i = 1, #life_icons do
        sprite_set_alpha(life_icons[i], i <= lives and 1 or 0)
    end
    if graze ~= shown_graze then
        shown_graze = graze
        text_change(graze_digits, string.format("%05d", math.min(graze, 99999)))
    end
    if score ~= shown_score then
        shown_score = score
        text_change(score_digits, string.format("%08d", math.min(score, 99999999)))
    end
end

---------------------------------------------------------------------------
-- Shots.
local options = {}
local focused = false
local focus_marks = nil
local blink_until = 0

-- The shots fly on the lowest layer, under every enemy bullet (and enemy):
-- a shot never hides a bullet, and a bullet over a shot stays whole.
local function shot_create(x, y, angle, speed, cell, power)
    local s = sprite_create("herofx.png", LAYER_BACKGROUND)
    sprite_set_frame(s, cell)
    sprite_set_position(s, x, y, 0)
    sprite_set_angle(s, speed, angle)
    forget_number(s)
    watch_sprite(s)
    shots[#shots + 1] = {id = s, power = power, spent = false}
end

-- The options beside the ship. At the field's edge one may lie outside it,
-- but never more than its own width out, where its sprite would be removed
-- (and its number, handed out again, would be moved here in its place).
local OPTION_REACH = 24

local function option_place()
    local x, y = hero_x(), hero_y()
    local spread = focused and 12 or 20
    for i, s in ipairs(options) do
        local side = (i == 1) and -1 or 1
        local ox = math.max(-OPTION_REACH,
                            math.min(GAME_FIELD_WIDTH + OPTION_REACH, x + side * spread))
        sprite_set_position(s, ox, y - 6, engine_get_frame() * 6)
    end
end

-- A shot that hits stops, swells and fades out; the sprite manager removes
-- it and the next question about it collects the removal.
local function shot_spend(shot)
    shot.spent = true
    sprite_set_speed(shot.id, 0, 1.5, 0)
    sprite_set_scale_speed(shot.id, 0.15)
    sprite_set_alpha_speed(shot.id, -0.2)
    sprite_set_decay(shot.id, 5)
end

local function shots_step()
    local live = {}
    for _, e in ipairs(enemies) do
        if enemy_alive(e) then
            live[#live + 1] = e
        end
    end
    for i = #shots, 1, -1 do
        local shot = shots[i]
        if sprite_destroyed(shot.id) then
            table.remove(shots, i)
        elseif not shot.spent then
            local x, y = sprite_get_position(shot.id)
            for _, e in ipairs(live) do
                local dx, dy = x - e.x, y - e.y
                if dx * dx + dy * dy < e.r * e.r and not e.dead then
                    e.hp = e.hp - shot.power
                    e.flash = 3
                    sprite_set_tint(e.id, 1, 0.45, 0.45)
                    particle_set_colour(0.45, 0.75, 1, 1)
                    particle_create_angle(x, y, 12, math.random(60, 120))
                    if e.hp <= 0 then
                        e.dead = true
                    end
                    shot_spend(shot)
                    break
                end
            end
        end
    end
    for i = #enemies, 1, -1 do
        local e = enemies[i]
        if e.gone then
            table.remove(enemies, i)
        elseif e.flash > 0 then
            e.flash = e.flash - 1
            if e.flash == 0 then
                sprite_set_tint(e.id, e.tint[1], e.tint[2], e.tint[3])
            end
        end
    end
end

---------------------------------------------------------------------------
-- The end of a stage. After a game over or a cleared stage the caption (and
-- for a cleared stage its summary) shows for a moment, with the weapon
-- locked so that a player still holding fire chooses nothing by accident;
-- then the engine takes over: the field stands still, a new high score
-- asks for a name, and its menu offers the next stage, playing again,
-- saving the replay and the title.
---Ends the stage with game_end after delay frames, with the score and what
---the main game carries on with.
---@param delay integer frames
---@param cleared boolean whether the stage was cleared
function offer_play_again(delay, cleared)
    thread_start(function()
        wait_time(delay)
        game_end(cleared and 1 or 0, score, lives, graze)
    end, "")
end

-- Bombs: a stock for each life (more on easy); Extra sets one off (the
-- engine clears the bullets round the ship and covers it for a moment) and
-- hero_bomb shows it. On easy a hit with a bomb in stock sets one off
-- instead of costing the life.
---Bombs in stock at the start of each life (4, 3, 2 by difficulty).
---@type integer
BOMBS_PER_LIFE = ({4, 3, 2})[game_difficulty()]

-- Stages. The difficulty (1 easy, 2 normal, 3 hard) scales every bullet's
-- speed a little (speed_scale, which shoot and shoot_hero apply) and how
-- many bullets a ring, fan or spiral has a lot (count).
---The factor of bullets' speeds for the difficulty (shoot and shoot_hero
---apply it).
---@type number
speed_scale = ({0.75, 1, 1.15})[game_difficulty()]
local density = ({0.5, 1, 1.4})[game_difficulty()]

---How many bullets a ring, fan or spiral of n has at this difficulty.
---@param n integer bullets on normal
---@return integer count at least 1
function count(n)
    return math.max(1, math.floor(n * density + 0.5))
end

-- The stages use it for what the two scales above cannot say: how often an
-- enemy fires, and whether its fans aim at the ship or leave it a gap.
---The value for the difficulty played.
---@param easy any
---@param normal any
---@param hard any
---@return any
function by_difficulty(easy, normal, hard)
    return ({easy, normal, hard})[game_difficulty()]
end

---enbullet_create at the difficulty's speed.
---@param p integer bullet prototype
---@param x number pixels
---@param y number pixels
---@param speed number pixels per frame on normal
---@param angle number degrees, counterclockwise from +x
---@return integer bullet
function shoot(p, x, y, speed, angle)
    return note_bullet(enbullet_create(p, x, y, speed * speed_scale, angle))
end

-- Aimed bullets come slower still on easy: they are the ones that find a
-- newcomer who stands still.
local aimed_scale = ({0.85, 1, 1})[game_difficulty()]
---enbullet_create_hero at the difficulty's speed (slower still on easy).
---@param p integer bullet prototype
---@param x number pixels
---@param y number pixels
---@param speed number pixels per frame on normal
---@param offset number degrees
---@return integer bullet
function shoot_hero(p, x, y, speed, offset)
    return note_bullet(enbullet_create_hero(p, x, y, speed * speed_scale * aimed_scale, offset))
end

---Runs body(...) in a script thread of its own, with no kill condition.
---@param body function
---@param ... any values for the body
---@return thread? thread
function spawn(body, ...)
    return thread_start(body, "", ...)
end

---The "WARNING" banner before a boss, flashed times times (it waits:
---46 frames a flash).
---@param times integer
---@param dress? fun(sprite: integer) styles the banner's sprite first
function warning_banner(times, dress)
    local s = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(s, 1)
    sprite_set_position(s, 192, 260, 0)
    if dress then
        dress(s)
    end
    for i = 1, times do
        sprite_set_alpha(s, 0.2)
        sprite_set_alpha_speed(s, 0.05)
        wait_time(30)
        sprite_set_alpha_speed(s, -0.05)
        wait_time(16)
    end
    sprite_destroy(s)
end

-- A stage's title card: its caption (a cell of banner.png, "STAGE 2" ...)
-- over its name, both on a dark band across the field so that they read
-- on any ground and under any fog. It fades in, stays for frames and fades
-- out; spawn it to let the stage go on meanwhile.
---A stage's title card: a caption over its name, on a dark band (it waits).
---@param cell integer the caption, a cell of banner.png
---@param name string
---@param frames integer how long it stays
function title_card(cell, name, frames)
    local band = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(band, 0)
    sprite_set_scale(band, 10) -- 80 pixels high
    sprite_set_position(band, 192, 250, 0)
    local caption = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(caption, cell)
    sprite_set_position(caption, 192, 264, 0)
    local parts = text_centred(name, 228)
    text_tint(parts, 0.95, 0.95, 1)
    parts[#parts + 1] = band
    parts[#parts + 1] = caption
    for _, s in ipairs(parts) do
        sprite_set_alpha(s, 0)
        sprite_set_alpha_speed(s, 0.05)
    end
    wait_time(frames)
    for _, s in ipairs(parts) do
        sprite_set_alpha_speed(s, -0.04)
        sprite_set_decay(s, 26)
    end
end

-- Between a boss's phases: the boss (sprite s at x, y) glides back to
-- (192, 340) over 90 frames.
---Glides the boss's sprite home over 90 frames (it waits).
---@param s integer sprite
---@param x number where it is, pixels
---@param y number
---@return number x where it ends
---@return number y
function boss_glide_home(s, x, y)
    for k = 1, 90 do
        x = x + (192 - x) * 0.05
        y = y + (340 - y) * 0.05
        sprite_set_position(s, x, y, 0)
        wait_time(1)
    end
    return x, y
end

-- A cleared stage's end: the "STAGE CLEAR" caption ("ALL CLEAR!" for the
-- main game's last stage) fades in, the bonus for the lives left is added,
-- a summary stays on the field and the menu comes.
---The shipped stages' ending: caption, bonus for lives left, summary, menu.
function stage_clear_summary()
    local caption = sprite_create("banner.png", LAYER_EMBLEM)
    local all_clear = game_practice() == nil and game_stage() == game_stages()
    sprite_set_frame(caption, all_clear and 5 or 3)
    -- Caption and summary stand in the field's upper half, above the band
    -- that the engine's end menu takes across its lower half.
    sprite_set_position(caption, 192, 350, 0)
    sprite_set_blur(caption, 1)
    sprite_set_alpha(caption, 0)
    sprite_set_alpha_speed(caption, 0.03)
    score_add(lives * 10000)
    text_create(string.format("GRAZE %8d", graze), 120, 304)
    text_create(string.format("LIFE  %8d", lives), 120, 284)
    text_create(string.format("SCORE %8d", score), 120, 264)
    offer_play_again(120, true)
end

---------------------------------------------------------------------------
-- The engine's callbacks.
function hero_fire()
    if game_over or stage_clear then
        return
    end
    local frame = engine_get_frame()
    if frame % 5 ~= 0 then
        return
    end
    local x, y = hero_x(), hero_y()
    if focused then
        -- Focus: a tight, fast, strong stream straight ahead.
        shot_create(x - 6, y + 14, 90, 16, FX_FOCUS_SHOT, 2)
        shot_create(x, y + 18, 90, 16, FX_FOCUS_SHOT, 2)
        shot_create(x + 6, y + 14, 90, 16, FX_FOCUS_SHOT, 2)
    else
        -- Spread: two main guns and the options, 5 degrees outwards, so
        -- that the fan is about 100 pixels wide at the top of the field.
        shot_create(x - 5, y + 14, 90, 12, FX_SHOT, 1)
        shot_create(x + 5, y + 14, 90, 12, FX_SHOT, 1)
        shot_create(x - 20, y, 95, 11, FX_SHOT, 1)
        shot_create(x + 20, y, 85, 11, FX_SHOT, 1)
    end
    if frame % 10 == 0 then
        sfx("shot.wav")
    end
end

function hero_focus_begin()
    focused = true
    if game_over or focus_marks then
        return
    end
    local ring = sprite_create("herofx.png", LAYER_EMBLEM)
    sprite_set_frame(ring, FX_RING)
    sprite_set_scale(ring, 1.7)
    sprite_set_alpha(ring, 0.7)
    sprite_set_speed(ring, 0, 0, 3)
    sprite_set_follow(ring, hero_sprite())
    local dot = sprite_create("herofx.png", LAYER_EMBLEM)
    sprite_set_frame(dot, FX_HITBOX)
    sprite_set_scale(dot, 0.55)
    sprite_set_follow(dot, hero_sprite())
    focus_marks = {ring, dot}
    sprite_set_tint(hero_sprite(), 0.8, 0.9, 1)
end

function hero_focus_end()
    focused = false
    if focus_marks then
        sprite_destroy(focus_marks[1])
        sprite_destroy(focus_marks[2])
        focus_marks = nil
    end
    sprite_set_tint(hero_sprite(), 1, 1, 1)
end

function hero_graze()
    graze = graze + 1
    score_add(10 * game_difficulty())
    sfx("graze.wav")
end

-- A bomb: a ring of light from the ship and a sound (the engine has cleared
-- the bullets and covers the ship).
function hero_bomb()
    local x, y = hero_x(), hero_y()
    local ring = sprite_create("herofx.png", LAYER_EMBLEM)
    sprite_set_frame(ring, FX_RING)
    sprite_set_position(ring, x, y, 0)
    sprite_set_tint(ring, 0.7, 0.9, 1)
    sprite_set_blur(ring, 1)
    sprite_set_scale(ring, 1)
    sprite_set_scale_speed(ring, 0.6)
    sprite_set_scale_limit(ring, 0, 14)
    sprite_set_alpha_speed(ring, -0.04)
    sprite_set_decay(ring, 30)
    burst(x, y, 30, 0.7, 0.9, 1, 30)
    sfx("explode.wav")
end

function hero_die()
    if game_over then
        return
    end
    -- On easy a bomb in stock takes the hit instead of a life.
    if game_difficulty() == 1 and bomb_stock() > 0 then
        bomb_fire()
        return
    end
    local x, y = hero_x(), hero_y()
    lives = lives - 1
    sfx("hit.wav")
    burst(x, y, 40, 0.5, 0.8, 1, 45)
    burst(x, y, 20, 1, 1, 1, 25)
    if lives > 0 then
        engine_god_mode(INVULNERABLE_FRAMES)
        blink_until = engine_get_frame() + INVULNERABLE_FRAMES
        bomb_set_stock(BOMBS_PER_LIFE)
        return
    end
    bomb_set_stock(0)
    -- Game over: no more shots, no more hits (a negative count never runs
    -- out), the ship gone and the caption up.
    game_over = true
    engine_weapon_lockdown(1)
    engine_god_mode(-1)
    hero_focus_end()
    sprite_set_alpha(hero_sprite(), 0)
    for _, s in ipairs(options) do
        sprite_set_alpha(s, 0)
    end
    explosion(x, y, 1.5)
    -- A dark band across the field under the caption: the empty bar cell,
    -- stretched; both above the engine's end menu.
    local band = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(band, 0)
    sprite_set_scale(band, 7)
    sprite_set_position(band, 192, 320, 0)
    local caption = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(caption, 2)
    sprite_set_position(caption, 192, 320, 0)
    sprite_set_scale(caption, 0.2)
    sprite_set_scale_speed(caption, 0.08)
    sprite_set_scale_limit(caption, 0.2, 1.1)
    offer_play_again(90, false)
end

---------------------------------------------------------------------------
-- The hero thread: one step per frame of play.
-- A practice run from a mark plays unseen up to it, the ship idle and
-- protected: what it scored on the way is not the player's.
local practice_waits = false

local function hero_setup()
    local carried_score, carried_lives, carried_graze, carried_bombs = game_carried()
    if carried_score then
        score, lives, graze = carried_score, carried_lives, carried_graze
        bomb_set_stock(carried_bombs)
    else
        bomb_set_stock(BOMBS_PER_LIFE)
    end
    practice_waits = select(2, game_practice())
    for _, name in ipairs(SOUND_FILES) do
        sounds[name] = sound_create(name)
    end
    for i = 1, 2 do
        local s = sprite_create("herofx.png", LAYER_HERO)
        sprite_set_frame(s, FX_OPTION)
        sprite_set_scale(s, 0.8)
        options[i] = s
    end
    status_create()
end

local function hero_step()
    local frame = engine_get_frame()
    if practice_waits and not select(2, game_practice()) then
        practice_waits = false
        score, graze = 0, 0
        bomb_set_stock(BOMBS_PER_LIFE)
    end
    if not game_over then
        option_place()
        if frame < blink_until then
            sprite_set_alpha(hero_sprite(), (math.floor(frame / 4) % 2 == 0) and 0.2 or 1)
        elseif frame == blink_until then
            sprite_set_alpha(hero_sprite(), 1)
        end
    end
    shots_step()
    status_update()
end

-- The title screen has no ship.
if game_stage() == 0 then
    return
end

thread_start(function()
    wait_time(1)
    hero_setup()
    while true do
        hero_step()
        wait_time(1)
    end
end, "")
