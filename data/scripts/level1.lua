-- level1: four waves of enemies (about 50 seconds), a warning, and the
-- three-phase boss "VEXAL CORE" with a life bar; each phase ends when its
-- life is gone or its time runs out. Defeating the boss clears the field
-- and leaves the "STAGE CLEAR" caption and a summary on screen.
--
-- The body runs as a coroutine: wait_time(n) lets n frames of play pass.
-- Every enemy and pattern with a life of its own runs in a script thread.
-- Bullets turn and speed up in the engine (enbullet_set_turn,
-- enbullet_set_accel); round ones stand upright and some glow; the boss
-- adds lasers and, in its second phase, a BulletML pattern
-- ("boss_seeds.xml"); each of its phases ends with a clear.
-- Shared helpers (sfx, spawn, shoot, count, enemy_spawn, enemy_alive,
-- enemy_end, watch_bullet, clear_bullets, explosion, burst, text_create ...)
-- come from the hero script.
--
-- Its own globals: the boss's phase, which kill conditions read, and the
-- ground's sway, which the boss changes.
-- luacheck: globals boss_phase sway

-- Waits until the frame counter reaches frame.
local function wait_until_frame(frame)
    local left = frame - engine_get_frame()
    if left > 0 then
        wait_time(left)
    end
end

---------------------------------------------------------------------------
-- Bullet prototypes. Colours of bullets.png: 0 red, 1 orange, 2 yellow,
-- 3 green, 4 cyan, 5 blue, 6 purple, 7 white.
local P = {orb = {}, rice = {}}

-- Round pictures stand upright (the engine draws them fastest); rice
-- points along its flight.
local function upright(p, spin)
    enbullet_proto_set_facing(p, 0, spin or 0)
    return p
end

local function glowing(p)
    enbullet_proto_set_blend(p, 1)
    return p
end

local function make_prototypes()
    for c = 0, 7 do
        P.orb[c] = upright(enbullet_create_proto("bullets.png", c, 0, 0.65))
        P.rice[c] = enbullet_create_proto("bullets.png", 8 + c, 0, 0.7)
    end
    -- Animated: pulsing orbs that glow and spinning stars (animations of
    -- bullets.png).
    P.pulse_magenta = glowing(upright(enbullet_create_proto("bullets.png", 1, 1, 0.7)))
    P.pulse_cyan = glowing(upright(enbullet_create_proto("bullets.png", 2, 1, 0.7)))
    P.star_yellow = upright(enbullet_create_proto("bullets.png", 3, 1, 0.7), 4)
    P.star_green = upright(enbullet_create_proto("bullets.png", 4, 1, 0.7), -4)
    -- Scaled: big and small orbs; the big ones glow, and their picture is
    -- larger than what hurts.
    P.big_red = glowing(upright(enbullet_create_proto("bullets.png", 0, 0, 1.6)))
    enbullet_proto_set_radius(P.big_red, 9, -1)
    P.big_blue = glowing(upright(enbullet_create_proto("bullets.png", 5, 0, 1.6)))
    enbullet_proto_set_radius(P.big_blue, 9, -1)
    P.small_white = upright(enbullet_create_proto("bullets.png", 7, 0, 0.5))
    -- Lasers are drawn with a bullet's picture stretched along them: a
    -- cyan rice for the straight beams, a glowing magenta orb for the
    -- curving ones.
    P.beam = enbullet_create_proto("bullets.png", 12, 0, 1)
    P.trail = glowing(enbullet_create_proto("bullets.png", 6, 0, 1))
end

-- The difficulty scales the bullets' speed (speed_scale) and number (count)
-- through the hero script's helpers.
local function shoot_at(p, x, y, speed, tx, ty, offset)
    return note_bullet(enbullet_create_target(p, x, y, speed * speed_scale, tx, ty, offset))
end

-- A group of watched bullets that a pattern steers later.
local function group_add(group, id)
    if id then
        watch_bullet(id)
        group[#group + 1] = id
    end
end

-- Calls action(id, index) for each bullet of the group that still flies,
-- dropping the ones that have gone.
local function group_each(group, action)
    for i = #group, 1, -1 do
        if enbullet_destroyed(group[i]) then
            table.remove(group, i)
        else
            action(group[i], i)
        end
    end
end

---------------------------------------------------------------------------
-- Patterns.

-- A fan of n bullets aimed at the hero, spread degrees apart (n scaled by
-- the difficulty, unless exact is given).
local function fan_aimed(p, x, y, n, spread, speed, exact)
    n = exact and n or count(n)
    for i = 1, n do
        shoot_hero(p, x, y, speed, (i - (n + 1) / 2) * spread)
    end
end

-- A ring of n plain bullets, turned by rot degrees.
local function ring(p, x, y, n, speed, rot)
    n = math.max(3, count(n))
    local ids = {}
    for i = 1, n do
        ids[i] = shoot(p, x, y, speed, rot + i * 360 / n)
    end
    return ids
end

-- A curtain of bullets targeted at points along the bottom edge around the
-- hero, so the gaps lie beside it.
local function curtain(p, x, y, speed)
    local hx = hero_x()
    for k = -2, 2 do
        shoot_at(p, x, y, speed, hx + k * 46 + 23, 0, 0)
    end
end

-- A ring that flies out at speed for fly frames, then stops and stays still
-- for hold frames; returns its group.
local function stopped_ring(p, x, y, n, speed, rot, fly, hold)
    local group = {}
    for _, id in ipairs(ring(p, x, y, n, speed, rot)) do
        group_add(group, id)
    end
    wait_time(fly)
    group_each(group, function(id) enbullet_stop(id) end)
    wait_time(hold)
    return group
end

-- A ring that flies out, stops, and then locks on to the hero.
local function stop_and_lock(p, x, y, n, rot)
    local group = stopped_ring(p, x, y, n, 2.4, rot, 32, 28)
    group_each(group, function(id, i) enbullet_lock_on_hero(id, (i % 3 - 1) * 7, 3) end)
end

-- A ring that flies out, stops, then locks on to points of a circle around
-- where the hero is, so the bullets cross there.
local function converge(p, x, y, n, rot)
    local group = stopped_ring(p, x, y, n, 2.2, rot, 30, 20)
    local hx, hy = hero_x(), hero_y()
    group_each(group, function(id, i)
        local a = math.rad(i * 360 / n)
        enbullet_lock_on(id, hx + 70 * math.cos(a), hy + 70 * math.sin(a), 0, 2.8)
    end)
end

-- Bullets that curve for a while: the engine turns them every frame; one
-- thread per volley straightens them when they are old enough.
local function straighten_after(ids, frames)
    wait_time(frames)
    for _, id in ipairs(ids) do
        if not enbullet_destroyed(id) then
            enbullet_set_turn(id, 0)
        end
    end
end

---------------------------------------------------------------------------
-- Captions.
local function banner(cell, frames, y)
    local s = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(s, cell)
    sprite_set_position(s, 192, y or 260, 0)
    sprite_set_alpha(s, 0)
    sprite_set_alpha_speed(s, 0.04)
    wait_time(frames)
    sprite_set_alpha_speed(s, -0.04)
    sprite_set_decay(s, 26)
end

local function warning()
    warning_banner(4, function(s) sprite_set_blur(s, 1) end)
end

---------------------------------------------------------------------------
-- Enemies. Each runs in its own thread until it dies or leaves.
-- Drone: dives in, hovers firing aimed fans of rice, leaves sideways. On
-- easy and normal a fan is a pair that leaves the ship a gap (easy fires
-- two fans, not three); on hard its middle rice flies at the ship.
local DRONE_FAN = by_difficulty(2, 2, 3)
local DRONE_EVERY = by_difficulty(70, 45, 45)
local function drone(x, colour)
    local e = enemy_spawn(1, x, 470, 10, 22)
    local side = x < 192 and -1 or 1
    sprite_set_speed(e.id, 0, -3, 0)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t == 45 then
            sprite_set_speed(e.id, 0, -0.4, 0)
        elseif t >= 45 and t <= 175 and t % DRONE_EVERY == 0 then
            fan_aimed(P.rice[colour], e.x, e.y - 12, DRONE_FAN, 14, 3, true)
            sfx("enemy_shot.wav")
        elseif t == 190 then
            sprite_set_speed(e.id, side * 2.5, 0.6, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- Popcorn: crosses the field firing single small bullets, aimed at the
-- ship on hard; on easy and normal it drops them straight down.
local POPCORN_AIMED = game_difficulty() == 3
local function popcorn(y, from_left)
    local x = from_left and -20 or 404
    local e = enemy_spawn(1, x, y, 3, 18)
    sprite_set_scale(e.id, 0.7)
    enemy_set_tint(e, 0.7, 1, 0.7)
    sprite_set_speed(e.id, from_left and 2.2 or -2.2, -0.3, 0)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t % 40 == 20 then
            if POPCORN_AIMED then
                shoot_hero(P.small_white, e.x, e.y, 3.2, 0)
            else
                shoot(P.small_white, e.x, e.y, 3.2, -90)
            end
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- The turn of a ring of n bullets from (x, y) that leaves the ship in the
-- middle of a gap: on easy and normal the crystals' rings do (the ship
-- must still find the gaps of the other crystals' rings once it moves);
-- on hard they are turned at random (rot).
local function ring_turn(x, y, n, rot)
    if game_difficulty() == 3 then
        return rot
    end
    local aim = math.deg(math.atan2(hero_y() - y, hero_x() - x))
    return aim + 180 / math.max(3, count(n))
end

-- Crystal: glides down in formation, firing rings of orbs and a pulsing
-- ring, then dives away.
local function crystal(x, drift, tint)
    local e = enemy_spawn(2, x, 470, 16, 22)
    enemy_set_tint(e, tint[1], tint[2], tint[3])
    sprite_set_speed(e.id, drift, -1.6, 0)
    local rot = math.random(0, 30)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t == 70 then
            sprite_set_speed(e.id, drift * 0.3, -0.3, 0)
        elseif t == 80 or t == 150 then
            ring(P.orb[4], e.x, e.y, 14, 2.2, ring_turn(e.x, e.y, 14, rot + t))
            sfx("enemy_shot.wav")
        elseif t == 115 then
            ring(P.pulse_cyan, e.x, e.y, 10, 1.8, ring_turn(e.x, e.y, 10, rot))
        elseif t == 190 then
            sprite_set_speed(e.id, drift * 4, -2.8, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- Turret: drops to a post, fires targeted curtains and big aimed orbs
-- (every 100 frames on hard, 150 on normal, 200 on easy), then withdraws
-- upwards.
local TURRET_ORB_EVERY = by_difficulty(200, 150, 100)
local function turret(x, post)
    local e = enemy_spawn(3, x, 470, 40, 24)
    sprite_set_speed(e.id, 0, -2, 0)
    local arrive = math.floor((470 - post) / 2)
    for t = 1, 1200 do
        if not enemy_alive(e) then
            break
        end
        if t == arrive then
            sprite_set_speed(e.id, 0, 0, 0)
        elseif t > arrive and t < arrive + 420 then
            local k = t - arrive
            if k % 60 == 20 then
                curtain(P.rice[2], e.x, e.y - 16, 2.6)
                sfx("enemy_shot.wav")
            elseif k % TURRET_ORB_EVERY == 60 then
                shoot_hero(P.big_red, e.x, e.y - 16, 2.2, 0)
            end
        elseif t == arrive + 420 then
            sprite_set_speed(e.id, 0, 1.5, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- Spinner: sweeps in from a side, throws stop-and-lock rings, leaves down.
-- Its rings have 8 bullets on easy, 12 on normal and 22 on hard.
local SPINNER_RING = by_difficulty(16, 12, 16)
local function spinner(y, from_left)
    local e = enemy_spawn(4, from_left and -30 or 414, y, 22, 22)
    enemy_set_tint(e, 1, 0.85, 1)
    local dir = from_left and 1 or -1
    sprite_set_speed(e.id, dir * 2.2, -0.2, 0)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t == 60 then
            sprite_set_speed(e.id, 0, 0, 0)
        elseif t == 75 or t == 165 then
            spawn(stop_and_lock, P.pulse_magenta, e.x, e.y, SPINNER_RING, t)
            sfx("enemy_shot.wav")
        elseif t == 240 then
            sprite_set_speed(e.id, dir * 1.2, -2.5, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

---------------------------------------------------------------------------
-- The boss.
boss_phase = 0
local BOSS_LIFE = {1400, 1500, 1700}
local BOSS_TIME = {1800, 1800, 2100}

-- Five arms of stars that start slow, speed up and curve for 70 frames.
local function boss_spiral(x, y)
    local rot = 0
    while true do
        local volley = {}
        local arms = count(5)
        for arm = 0, arms - 1 do
            local id = shoot(P.star_yellow, x(), y(), 1.2, rot + arm * 360 / arms)
            if id then
                watch_bullet(id)
                enbullet_set_turn(id, 0.6)
                enbullet_set_accel(id, 0.04, 2.6)
                volley[#volley + 1] = id
            end
        end
        spawn(straighten_after, volley, 70)
        rot = rot + 9
        wait_time(7)
    end
end

local function boss_aimed(x, y)
    while true do
        wait_time(70)
        fan_aimed(P.rice[4], x(), y(), 5, 10, 3.6)
        sfx("enemy_shot.wav")
    end
end

-- Rings of seeds that stop, aim and dart, with aimed fans between: a
-- BulletML pattern, played by the engine from the boss's sprite.
-- Its $rank comes from the difficulty (the engine sets it).
local BOSS_SEEDS = bulletml_load("boss_seeds.xml")

-- Two beams from the core: a warning line for 50 frames, then 70 frames of
-- laser sweeping inwards; the beams move with the boss.
local function boss_beams(x, y, core)
    local side = 1
    while true do
        wait_time(150)
        for _, a in ipairs({270 - 38 * side, 270 + 38 * side}) do
            local l = enlaser_create(P.beam, x(), y(), a, 480, 14, 50, 70)
            enlaser_set_follow(l, core)
            enlaser_set_turn(l, a < 270 and 0.35 or -0.35)
        end
        sfx("enemy_shot.wav")
        side = -side
    end
end

local function boss_big(x, y)
    while true do
        wait_time(50)
        shoot_hero(P.big_blue, x() - 40, y(), 2.6, 0)
        shoot_hero(P.big_blue, x() + 40, y(), 2.6, 0)
        wait_time(40)
        curtain(P.rice[5], x(), y() - 20, 2.8)
    end
end

local function boss_flower(x, y)
    local rot, turn = 0, 11
    local colours = {0, 6, 1}
    local n = 0
    while true do
        n = n + 1
        local arms = count(3)
        for arm = 0, arms - 1 do
            local colour = colours[arm % 3 + 1]
            shoot(P.orb[colour], x(), y(), 2.1, rot + arm * 360 / arms)
            shoot(P.orb[colour], x(), y(), 2.1, -rot + arm * 360 / arms + 180 / arms)
        end
        rot = rot + turn
        if n % 60 == 0 then
            turn = -turn
        end
        wait_time(6)
    end
end

-- Glowing curving lasers: four heads thrown out that turn and speed up,
-- each trailing 40 nodes, and fly straight off after 90 frames.
local function whips_straighten(whips)
    wait_time(90)
    for _, l in ipairs(whips) do
        if not enlaser_destroyed(l) then
            enlaser_set_turn(l, 0)
        end
    end
end

local function boss_whips(x, y)
    local turn = 1.1
    while true do
        wait_time(140)
        local whips = {}
        for k = 0, 3 do
            local l = enlaser_create_curving(P.trail, x(), y(), 1.5, 200 + k * 47, 40, 10)
            -- The first answer may be about an earlier laser of that number.
            for _ = 1, 3 do
                if not enlaser_destroyed(l) then
                    break
                end
            end
            enlaser_set_turn(l, turn)
            enlaser_set_accel(l, 0.03, 3.2)
            whips[#whips + 1] = l
        end
        spawn(whips_straighten, whips)
        sfx("enemy_shot.wav")
        turn = -turn
    end
end

local function boss_converge(x, y)
    local rot = 0
    while true do
        wait_time(60)
        spawn(converge, P.pulse_magenta, x(), y(), 24, rot)
        sfx("enemy_shot.wav")
        rot = rot + 7
        wait_time(60)
        fan_aimed(P.small_white, x(), y(), 7, 8, 3.4)
    end
end

local function boss_fight()
    local s = sprite_create("boss.png", LAYER_ENEMY)
    sprite_start_animation(s, 1, 0)
    sprite_set_scale(s, 0.5)
    sprite_set_position(s, 192, 520, 0)
    sprite_set_speed(s, 0, -2, 0)
    local e = enemy_add(s, 1, 52)
    e.dead = true -- no damage while it enters
    local bx, by = 192, 340
    local function x() return bx end
    local function y() return by end

    local caption = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(caption, 4)
    sprite_set_scale(caption, 0.4)
    sprite_set_position(caption, 76, 412, 0)
    sprite_set_alpha(caption, 0)
    sprite_set_alpha_speed(caption, 0.03)
    local bar = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(bar, 0)
    sprite_set_position(bar, 192, 424, 0)
    local marks = {}
    for i = 1, 3 do
        marks[i] = sprite_create("herofx.png", LAYER_EMBLEM)
        sprite_set_frame(marks[i], FX_SPARK)
        sprite_set_scale(marks[i], 0.5)
        sprite_set_position(marks[i], 340 + i * 12, 410, 0)
        sprite_set_tint(marks[i], 1, 0.6, 0.9)
    end
    wait_time(90)
    sprite_set_speed(s, 0, 0, 0)
    implode(bx, by, 40, 1, 0.5, 0.8, 40)

    local patterns = {
        {boss_spiral, boss_aimed},
        {BOSS_SEEDS, boss_big, boss_beams},
        {boss_flower, boss_converge, boss_whips},
    }
    for phase = 1, 3 do
        boss_phase = phase
        -- --skip-to boss1, boss2 ... starts here.
        engine_mark("boss" .. phase)
        e.hp, e.max, e.dead = BOSS_LIFE[phase], BOSS_LIFE[phase], false
        local kill = "boss_phase ~= " .. phase
        local runners = {}
        for _, pattern in ipairs(patterns[phase]) do
            if type(pattern) == "number" then
                -- A BulletML pattern follows the boss until the phase ends.
                runners[#runners + 1] = bulletml_run_sprite(pattern, P.pulse_cyan, s)
            else
                thread_start(pattern, kill, x, y, s)
            end
        end
        if phase == 3 then
            sprite_start_animation(s, 2, 0)
            sprite_set_blur(s, 1)
            enemy_set_tint(e, 1, 0.75, 0.75)
        end
        local t = 0
        while t < BOSS_TIME[phase] and enemy_present(e) and not e.dead do
            t = t + 1
            if phase == 1 then
                bx = 192 + 90 * math.sin(t / 100)
            elseif phase == 2 then
                bx, by = 192 + 110 * math.sin(t / 140), 340 + 20 * math.sin(t / 60)
            else
                bx, by = 192 + 40 * math.sin(t / 50), 330 + 14 * math.cos(t / 35)
            end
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
        sprite_set_alpha_speed(marks[4 - phase], -0.05)
        sprite_set_decay(marks[4 - phase], 20)
        explosion(bx, by, 1.6)
        sfx("explode.wav")
        if phase == 1 then
            background_set_fog_colour(0.22, 0.12, 0.42, 1)
            background_set_speed(0.012, 0.02)
            sway = 0.12
        elseif phase == 2 then
            background_set_fog_colour(0.55, 0.06, 0.16, 1)
            background_set_fog_density(0.1, 0.0003)
            background_set_speed(0.05, 0)
            sway = 0.2
        end
        if phase < 3 then
            -- Back to the centre for the next phase.
            bx, by = boss_glide_home(s, bx, by)
        end
    end

    -- Defeated: chain of explosions, the core swells and fades.
    boss_phase = 4
    stage_clear = true
    engine_god_mode(-1)
    engine_weapon_lockdown(1)
    sfx("boss_explode.wav")
    sprite_set_alpha_speed(caption, -0.05)
    sprite_set_alpha_speed(bar, -0.05)
    sprite_set_decay(caption, 20)
    sprite_set_decay(bar, 20)
    for k = 1, 8 do
        explosion(bx + math.random(-50, 50), by + math.random(-50, 50), 1 + k * 0.15)
        clear_bullets()
        wait_time(10)
    end
    burst(bx, by, 120, 1, 0.6, 0.9, 60)
    burst(bx, by, 60, 1, 1, 0.8, 40)
    sprite_set_scale_speed(s, 0.02)
    sprite_set_alpha_speed(s, -0.025)
    sprite_set_decay(s, 40)
    enemy_remove(e)
end

---------------------------------------------------------------------------
-- The ground sways about its near edge, swinging back and forth by sway
-- degrees per frame (turning one way for good would swing the plane out of
-- view).
sway = 0
local function ground_sway()
    local dir = 1
    while true do
        background_set_rotation(-45, 0, 0)
        local amount = sway
        background_set_rotation_speed(0, 0, amount)
        wait_time(60)
        while amount == sway do
            dir = -dir
            background_set_rotation_speed(0, 0, dir * amount)
            wait_time(120)
            dir = -dir
            background_set_rotation_speed(0, 0, dir * amount)
            wait_time(120)
        end
    end
end

---------------------------------------------------------------------------
-- The level.
make_prototypes()
spawn(ground_sway)
music_play("music.wav")
background_set_fog_colour(0.25, 0.2, 0.35, 1)
background_set_fog_density(0.07, 0)
background_set_speed(0.012, 0)
spawn(banner, 0, 150)

-- Wave 1 (0:02-0:14): drones.
engine_mark("wave1")
wait_time(110)
for i = 1, 10 do
    local x = (i % 2 == 1) and (70 + i * 12) or (314 - i * 12)
    spawn(drone, x, (i % 2 == 1) and 0 or 6)
    if i % 3 == 0 then
        spawn(popcorn, 380, i % 2 == 0)
    end
    wait_time(66)
end

-- Wave 2 (0:14-0:26): crystal formations; the ground speeds up.
engine_mark("wave2")
background_set_speed(0.02, 0.004)
background_set_fog_colour(0.12, 0.28, 0.34, 1)
local tints = {{0.7, 1, 0.9}, {1, 0.8, 1}, {0.8, 0.9, 1}}
for k = 0, 4 do
    local tint = tints[k % 3 + 1]
    spawn(crystal, 192 - 40 - k * 22, -0.4, tint)
    spawn(crystal, 192 + 40 + k * 22, 0.4, tint)
    if k % 2 == 1 then
        spawn(popcorn, 400, k == 1)
    end
    wait_time(140)
end

-- Wave 3 (0:26-0:38): turrets; amber fog, the ground starts to turn.
engine_mark("wave3")
background_set_fog_colour(0.42, 0.3, 0.14, 1)
sway = 0.04
spawn(turret, 90, 360)
spawn(turret, 294, 360)
wait_time(240)
spawn(turret, 150, 300)
spawn(turret, 234, 300)
for i = 1, 4 do
    spawn(popcorn, 330 + i * 10, i % 2 == 0)
    wait_time(120)
end

-- Wave 4 (0:38-0:50): spinners and drones together.
engine_mark("wave4")
sway = 0.06
background_set_speed(0.03, 0)
for i = 1, 6 do
    spawn(spinner, 400 - (i % 3) * 40, i % 2 == 1)
    spawn(drone, 60 + ((i * 97) % 264), 3)
    wait_time(120)
end

-- Warning: red fog thickens, the boss arrives.
wait_until_frame(3000)
background_set_fog_colour(0.45, 0.08, 0.1, 1)
background_set_fog_density(0.07, 0.0003)
sway = 0.1
spawn(warning)
wait_time(180)
background_set_fog_density(0.12, 0)
boss_fight()

-- The end: calm golden ground, the caption and a summary stay.
background_set_fog_colour(0.5, 0.42, 0.2, 1)
background_set_fog_density(0.09, -0.0001)
sway = 0.03
background_set_speed(0.006, 0)
wait_time(60)
if not game_over then
    stage_clear_summary()
end
wait_time(600)
background_set_fog_density(0.03, 0)
