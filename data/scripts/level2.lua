-- level2: the magma fields. Two waves (lancers whose shots speed up and
-- turn, then beam turrets with warning lines and flying lasers), a warning,
-- and the two-phase boss "MAGMA WARDEN": a glowing spiral with curving
-- lasers, then a BulletML phase ("warden_lances.xml") with sweeping beams.
-- Each boss phase ends with a clear. The difficulty (game_difficulty)
-- scales the bullets' speed and how many there are; BulletML patterns get
-- it as $rank from the engine.
--
-- Shared helpers (spawn, shoot, shoot_hero, count, speed_scale,
-- enemy_spawn, enemy_end, title_card, warning_banner ...) come from the hero
-- script, as in level1.
--
-- Its own global: the boss's phase, which kill conditions read.
-- luacheck: globals boss_phase

---------------------------------------------------------------------------
-- Bullet prototypes (cells of bullets.png: 0 red, 1 orange, 2 yellow, 3
-- green, 4 cyan, 5 blue, 6 purple, 7 white; 8 + colour: rice).
local P = {}
local function proto(cell, animation, scale, glow, upright)
    local p = enbullet_create_proto("bullets.png", cell, animation, scale)
    if glow then
        enbullet_proto_set_blend(p, 1)
    end
    if upright then
        enbullet_proto_set_facing(p, 0, 0)
    end
    return p
end
P.ember = proto(1, 0, 0.65, true, true)
P.ember_red = proto(0, 0, 0.65, true, true)
P.rice = proto(9, 0, 0.7, false, false)
P.rice_yellow = proto(10, 0, 0.7, false, false)
P.big = proto(0, 0, 1.6, true, true)
enbullet_proto_set_radius(P.big, 9, -1)
P.pulse = proto(1, 1, 0.7, true, true)
P.lance = proto(10, 0, 0.8, true, false)
P.beam = enbullet_create_proto("bullets.png", 9, 0, 1)
P.whip = proto(0, 0, 1, true, false)

---------------------------------------------------------------------------
-- Captions.
local function warning()
    warning_banner(3, function(s) sprite_set_tint(s, 1, 0.6, 0.3) end)
end

---------------------------------------------------------------------------
-- Enemies.
-- Lancer: drops in and throws aimed lances that start slow and speed up,
-- and a ring of embers that curls as it spreads. On easy and normal the
-- lances are a pair that leaves the ship a gap; on hard the middle one of
-- three flies at it.
local LANCER_SHOTS = by_difficulty(2, 2, 3)
local function lancer(x, curl)
    local e = enemy_spawn(1, x, 470, 12, 22, {1, 0.6, 0.4})
    sprite_set_speed(e.id, 0, -2.6, 0)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t == 50 then
            sprite_set_speed(e.id, 0, -0.3, 0)
        elseif t == 70 or t == 150 then
            for k = 1, LANCER_SHOTS do
                local id = shoot_hero(P.lance, e.x, e.y - 10, 0.6, (k - (LANCER_SHOTS + 1) / 2) * 12)
                if id then
                    enbullet_set_accel(id, 0.08 * speed_scale, 4.2 * speed_scale)
                end
            end
            sfx("enemy_shot.wav")
        elseif t == 110 then
            for k = 1, count(12) do
                local id = shoot(P.ember, e.x, e.y, 1.8, k * 360 / count(12))
                if id then
                    enbullet_set_turn(id, curl)
                end
            end
        elseif t == 200 then
            sprite_set_speed(e.id, curl > 0 and 2 or -2, -1.5, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- Beamer: takes a post and fires a warned straight laser at where the ship
-- is, then a flying laser and a big orb at it; leaves upwards. On easy and
-- normal the laser passes 40 pixels beside the ship on the beamer's side
-- (two beamers fence it in) and the orb falls straight down.
local BEAMER_AIMS = game_difficulty() == 3
local function beamer(x, post)
    local e = enemy_spawn(3, x, 470, 36, 24, {1, 0.5, 0.35})
    sprite_set_speed(e.id, 0, -2, 0)
    local arrive = math.floor((470 - post) / 2)
    for t = 1, 1200 do
        if not enemy_alive(e) then
            break
        end
        if t == arrive then
            sprite_set_speed(e.id, 0, 0, 0)
        elseif t > arrive and t < arrive + 400 then
            local k = t - arrive
            if k % 130 == 20 then
                local tx = hero_x()
                if not BEAMER_AIMS then
                    tx = tx + (e.x < tx and -40 or 40)
                end
                local a = math.deg(math.atan2(hero_y() - e.y, tx - e.x))
                local l = enlaser_create(P.beam, e.x, e.y - 14, a, 460, 12, 45, 40)
                enlaser_set_follow(l, e.id)
                sfx("enemy_shot.wav")
            elseif k % 130 == 90 then
                enlaser_create_moving(P.beam, e.x, e.y - 14, 3.4 * speed_scale, 270, 90, 8)
                if BEAMER_AIMS then
                    shoot_hero(P.big, e.x, e.y - 16, 2, 0)
                else
                    shoot(P.big, e.x, e.y - 16, 2, -90)
                end
            end
        elseif t == arrive + 400 then
            sprite_set_speed(e.id, 0, 1.5, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

---------------------------------------------------------------------------
-- The boss.
boss_phase = 0
local BOSS_LIFE = {1500, 1800}
local BOSS_TIME = {1800, 2100}
local LANCES = bulletml_load("warden_lances.xml")

-- A glowing spiral whose arms curl back: every bullet turns for a while,
-- and appears after a short delay, where it cannot hurt yet.
local function warden_spiral(x, y)
    local rot = 0
    while true do
        for arm = 0, count(4) - 1 do
            local id = shoot(P.pulse, x(), y(), 1.6, rot + arm * 360 / count(4))
            if id then
                enbullet_set_delay(id, 8)
                enbullet_set_turn(id, -0.5)
                enbullet_set_accel(id, 0.02, 2.8 * speed_scale)
            end
        end
        rot = rot + 11
        wait_time(6)
    end
end

-- Curving lasers thrown from both sides, which turn inwards.
local function warden_whips(x, y)
    local side = 1
    while true do
        wait_time(120)
        for k = 0, 2 do
            local l = enlaser_create_curving(P.whip, x() + side * 40, y(), 1.4 * speed_scale,
                                             270 + side * (50 - k * 20), 36, 10)
            enlaser_set_turn(l, -side * 0.9)
            enlaser_set_accel(l, 0.03, 3 * speed_scale)
        end
        sfx("enemy_shot.wav")
        side = -side
    end
end

-- Two beams that sweep across the field from the boss.
local function warden_sweep(x, y, core)
    local side = 1
    while true do
        wait_time(170)
        local l = enlaser_create(P.beam, x(), y(), 270 - side * 60, 480, 16, 50, 100)
        enlaser_set_follow(l, core)
        enlaser_set_turn(l, side * 1.2)
        sfx("enemy_shot.wav")
        side = -side
    end
end

local function boss_fight()
    local s = sprite_create("boss.png", LAYER_ENEMY)
    sprite_start_animation(s, 1, 0)
    sprite_set_scale(s, 0.5)
    sprite_set_tint(s, 1, 0.6, 0.4)
    sprite_set_position(s, 192, 520, 0)
    sprite_set_speed(s, 0, -2, 0)
    local e = enemy_add(s, 1, 52)
    e.dead = true
    local bx, by = 192, 340
    local function x() return bx end
    local function y() return by end
    local name = text_create("MAGMA WARDEN", 8, 412)
    text_tint(name, 1, 0.7, 0.4)
    local bar = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(bar, 0)
    sprite_set_position(bar, 192, 424, 0)
    wait_time(90)
    sprite_set_speed(s, 0, 0, 0)
    implode(bx, by, 40, 1, 0.6, 0.3, 40)

    local patterns = {{warden_spiral, warden_whips}, {LANCES, warden_sweep}}
    for phase = 1, 2 do
        boss_phase = phase
        -- --skip-to boss1, boss2 ... starts here.
        engine_mark("boss" .. phase)
        e.hp, e.max, e.dead = BOSS_LIFE[phase], BOSS_LIFE[phase], false
        local runners = {}
        for _, pattern in ipairs(patterns[phase]) do
            if type(pattern) == "number" then
                runners[#runners + 1] = bulletml_run_sprite(pattern, P.ember_red, s)
            else
                thread_start(pattern, "boss_phase ~= " .. phase, x, y, s)
            end
        end
        if phase == 2 then
            sprite_start_animation(s, 2, 0)
            sprite_set_blur(s, 1)
        end
        local t = 0
        while t < BOSS_TIME[phase] and enemy_present(e) and not e.dead do
            t = t + 1
            bx = 192 + 100 * math.sin(t / (phase == 1 and 120 or 80))
            by = 340 + 16 * math.sin(t / 45)
            sprite_set_position(s, bx, by, 0)
            sprite_set_frame(bar, math.floor(40 * math.max(e.hp, 0) / e.max))
            wait_time(1)
        end
        boss_phase = phase + 0.5
        for _, r in ipairs(runners) do
            bulletml_stop(r)
        end
        e.dead = true
        sprite_set_frame(bar, 0)
        clear_bullets()
        explosion(bx, by, 1.6)
        sfx("explode.wav")
        background_set_fog_colour(0.6, 0.15, 0.05, 1)
        if phase == 1 then
            bx, by = boss_glide_home(s, bx, by)
        end
    end

    boss_phase = 3
    stage_clear = true
    engine_god_mode(-1)
    engine_weapon_lockdown(1)
    sfx("boss_explode.wav")
    text_remove(name)
    sprite_set_alpha_speed(bar, -0.05)
    sprite_set_decay(bar, 20)
    for k = 1, 6 do
        explosion(bx + math.random(-50, 50), by + math.random(-50, 50), 1 + k * 0.15)
        clear_bullets()
        wait_time(10)
    end
    burst(bx, by, 120, 1, 0.6, 0.3, 60)
    sprite_set_alpha_speed(s, -0.025)
    sprite_set_decay(s, 40)
    enemy_remove(e)
end

---------------------------------------------------------------------------
-- The level.
music_play("music2.wav")
background_set_fog_colour(0.35, 0.08, 0.04, 1)
background_set_fog_density(0.08, 0)
background_set_speed(0.016, 0)
background_set_rotation(-45, 0, 0)
spawn(title_card, 6, "THE MAGMA FIELDS", 150)

-- Wave 1 (0:02-0:22): lancers in pairs, their rings curling both ways.
engine_mark("wave1")
wait_time(120)
for i = 1, 8 do
    spawn(lancer, 60 + (i % 4) * 88, i % 2 == 0 and 0.6 or -0.6)
    wait_time(80)
end
wait_time(200)

-- Wave 2 (0:22-0:45): beam turrets, lancers between them.
engine_mark("wave2")
background_set_fog_colour(0.5, 0.2, 0.05, 1)
background_set_speed(0.024, 0)
spawn(beamer, 100, 350)
spawn(beamer, 284, 350)
wait_time(260)
for i = 1, 4 do
    spawn(lancer, 192 + (i % 2 == 0 and 90 or -90), i % 2 == 0 and 0.8 or -0.8)
    wait_time(90)
end
spawn(beamer, 192, 300)
wait_time(420)

-- Warning, then the boss.
background_set_fog_colour(0.55, 0.06, 0.04, 1)
background_set_fog_density(0.1, 0.0002)
spawn(warning)
wait_time(150)
boss_fight()

-- The end: the fog clears, the caption and the summary stay.
background_set_fog_colour(0.5, 0.35, 0.15, 1)
background_set_fog_density(0.08, -0.0001)
background_set_speed(0.006, 0)
wait_time(60)
if not game_over then
    stage_clear_summary()
end
wait_time(600)
