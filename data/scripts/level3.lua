-- level3: the jade citadel, about three minutes. Four waves of the
-- citadel's own enemies (moths that sow mines, prisms that turn crosses of
-- warned beams, weavers whose bullets braid, lancets that dive and leave a
-- wake), the Sentinel half way (a mid-boss with a life bar: a gate of
-- beams, then a rain that falls round the ship), a warning, and the
-- three-phase boss "JADE SERAPH": curling halos, a BulletML phase
-- ("seraph_feathers.xml": rakes of feathers that stop and dart, pods that
-- burst), then falling stars and whips of light, shedding its wings half
-- way. Every boss phase and the Sentinel end with a clear.
--
-- Shared helpers (spawn, shoot, shoot_hero, count, speed_scale,
-- enemy_spawn, enemy_alive, enemy_end, title_card, warning_banner,
-- boss_glide_home, stage_clear_summary ...) come from the hero script, as
-- in the other stages.
--
-- Its own globals: the phases of the Sentinel and of the boss, which kill
-- conditions read.
-- luacheck: globals sentinel_half boss_phase

local SHEET = "enemies3.png"
local MOTH, PRISM, WEAVER, LANCET = 1, 2, 3, 4

---------------------------------------------------------------------------
-- Bullet prototypes (cells of bullets.png: 0 red, 1 orange, 2 yellow, 3
-- green, 4 cyan, 5 blue, 6 purple, 7 white; 8 + colour: rice; 32-35
-- shards, jade, violet, gold, white; 36-39 rings, jade, violet, gold, rose).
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
P.mine = proto(6, 0, 0.6, true, true)
P.white = proto(7, 0, 0.5, false, true)
P.rice_gold = proto(10, 0, 0.7, false, false)
P.shard_jade = proto(32, 0, 0.7, false, false)
P.shard_gold = proto(34, 0, 0.7, false, false)
P.ring_violet = proto(37, 0, 0.7, false, true)
P.ring_gold = proto(38, 0, 0.7, false, true)
P.ring_rose = proto(39, 0, 0.75, true, true)
-- Lasers: straight beams drawn with violet rice, whips with a glowing
-- green orb.
P.beam = enbullet_create_proto("bullets.png", 14, 0, 1)
P.whip = proto(3, 0, 1, true, false)

local FEATHERS = bulletml_load("seraph_feathers.xml")

---------------------------------------------------------------------------
-- Small pieces.

-- A point of the curve from a through b to c ({x, y} each) at t, 0 to 1.
local function curve(a, b, c, t)
    local u = 1 - t
    return u * u * a[1] + 2 * u * t * b[1] + t * t * c[1],
           u * u * a[2] + 2 * u * t * b[2] + t * t * c[2]
end

-- The direction from (x, y) to the hero, in degrees.
local function towards_hero(x, y)
    return math.deg(math.atan2(hero_y() - y, hero_x() - x))
end

-- A ring of n bullets (scaled by the difficulty), turned by rot degrees;
-- returns their identifiers.
local function ring(p, x, y, n, speed, rot)
    n = math.max(3, count(n))
    local ids = {}
    for i = 1, n do
        ids[#ids + 1] = shoot(p, x, y, speed, rot + i * 360 / n)
    end
    return ids
end

-- Calls action(id) for each bullet of a watched list that still flies,
-- dropping the ones that have gone (so that none is asked about again: its
-- number may be another bullet's by then).
local function each_alive(ids, action)
    for i = #ids, 1, -1 do
        if enbullet_destroyed(ids[i]) then
            table.remove(ids, i)
        else
            action(ids[i])
        end
    end
end

-- Bullets that curl for a while: turned by the engine, straightened by a
-- thread when they are old enough.
local function curl(ids, turn, frames)
    for _, id in ipairs(ids) do
        watch_bullet(id)
        enbullet_set_turn(id, turn)
    end
    spawn(function()
        wait_time(frames)
        each_alive(ids, function(id) enbullet_set_turn(id, 0) end)
    end)
end

-- A laser asked about from more than one place (its sweep, its enemy's
-- end): the engine is asked at most once a frame, and once it answers that
-- the laser went, never again (only one question may collect that).
local function laser_watch(id)
    local l = {id = id, gone = false, asked = -1}
    for _ = 1, 3 do
        if not enlaser_destroyed(id) then
            break
        end
    end
    return l
end

local function laser_alive(l)
    if not l.gone and l.asked ~= engine_get_frame() then
        l.asked = engine_get_frame()
        l.gone = enlaser_destroyed(l.id)
    end
    return not l.gone
end

-- A straight beam from the sprite that warns, then sweeps by turn degrees
-- a frame once it hurts (so the warning shows where it starts).
local function sweeping_beam(sprite, x, y, angle, width, warning, frames, turn)
    local l = laser_watch(enlaser_create(P.beam, x, y, angle, 480, width, warning, frames))
    enlaser_set_follow(l.id, sprite)
    enlaser_set_warning(l.id, -1, 0.85, 0.6, 1, 0.7)
    spawn(function()
        wait_time(warning)
        if laser_alive(l) then
            enlaser_set_turn(l.id, turn)
        end
    end)
    return l
end

-- The end of an enemy that carries lasers: they go with it.
local function enemy_end_with(e, lasers)
    if e.dead then
        for _, l in ipairs(lasers) do
            if laser_alive(l) then
                enlaser_destroy(l.id)
            end
        end
    end
    enemy_end(e)
end

---------------------------------------------------------------------------
-- Enemies. Each runs in its own thread until it dies or leaves.

-- Moth: swoops across the upper field along a curve, facing its flight,
-- and sows mines: glowing orbs that appear where it passed, hold still a
-- moment and then sink. On hard the first of a line also throws a shard
-- at about where the ship is as it swoops down.
local MINES = ({2, 3, 4})[game_difficulty()]
local MOTH_AIMS = game_difficulty() == 3
local function moth(from_left, low, first)
    local side = from_left and 1 or -1
    local a = {192 - side * 220, 430}
    local b = {192 - side * 30, low and 60 or 150}
    local c = {192 + side * 220, 440}
    local e = enemy_spawn(MOTH, a[1], a[2], 5, 18, nil, SHEET)
    local frames = 260
    local every = math.floor(150 / MINES)
    local px, py = a[1], a[2]
    local t = 0
    while t < frames and enemy_alive(e) do
        t = t + 1
        local x, y = curve(a, b, c, t / frames)
        sprite_set_position(e.id, x, y, math.deg(math.atan2(y - py, x - px)) - 90)
        px, py = x, y
        if t >= 60 and t < 60 + MINES * every and (t - 60) % every == 0 and x > 10 and x < 374 then
            local id = shoot(P.mine, x, y, 1.1, -90 + math.random(-12, 12))
            if id then
                enbullet_set_delay(id, 36)
            end
        end
        if MOTH_AIMS and first and t == 90 then
            shoot_hero(P.shard_jade, x, y, 2.8, math.random(-8, 8))
        end
        wait_time(1)
    end
    if enemy_alive(e) then
        enemy_remove(e)
    else
        enemy_end(e)
    end
end

-- A line of moths along one curve.
local function moth_line(from_left, low, n)
    for i = 1, n do
        spawn(moth, from_left, low, i == 1)
        wait_time(18)
    end
end

-- Prism: drops to a post and turns crosses of warned beams (two arms on
-- easy, three on normal, four on hard), the first arm half a gap from the
-- ship and each sweeping less than half a gap, so that its beams pass by a
-- ship that stands still and sweep over one that wanders; between crosses
-- a ring of violet rings. Its beams go when it is destroyed.
local ARMS = ({2, 3, 4})[game_difficulty()]
local function prism(x, post, turn)
    local e = enemy_spawn(PRISM, x, 470, 45, 24, nil, SHEET)
    sprite_set_speed(e.id, 0, -2, 0)
    local arrive = math.floor((470 - post) / 2)
    local lasers = {}
    for t = 1, 1200 do
        if not enemy_alive(e) then
            break
        end
        if t == arrive then
            sprite_set_speed(e.id, 0, 0, 0)
        elseif t > arrive and t < arrive + 460 then
            local k = t - arrive
            if k % 220 == 20 then
                lasers = {}
                local aim = towards_hero(e.x, e.y)
                for i = 0, ARMS - 1 do
                    lasers[#lasers + 1] = sweeping_beam(e.id, e.x, e.y, aim + (i + 0.5) * 360 / ARMS,
                                                        10, 60, 120, turn)
                end
                sfx("enemy_shot.wav")
                turn = -turn
            elseif k % 220 == 130 then
                ring(P.ring_violet, e.x, e.y, 12, 1.6, math.random(0, 29))
                sfx("enemy_shot.wav")
            end
        elseif t == arrive + 460 then
            sprite_set_speed(e.id, 0, 1.6, 0)
        end
        wait_time(1)
    end
    enemy_end_with(e, lasers)
end

-- Weaver: glides to a post and fires braids at the ship: pairs of rice
-- that start wide, curl in across the line to the ship and straighten, so
-- that they cross half way and pass either side of where it was (one that
-- stands still only grazes them; one that moves must cross the crossing).
local function weaver(x, post, leave)
    local e = enemy_spawn(WEAVER, x, 470, 24, 22, nil, SHEET)
    sprite_set_speed(e.id, 0, -1.8, 0)
    local arrive = math.floor((470 - post) / 1.8)
    for t = 1, 900 do
        if not enemy_alive(e) then
            break
        end
        if t == arrive then
            sprite_set_speed(e.id, 0, 0, 0)
        elseif t > arrive and t <= arrive + 250 and (t - arrive) % 80 == 10 then
            for side = -1, 1, 2 do
                local ids = {}
                for k = 1, count(3) do
                    ids[#ids + 1] = shoot_hero(P.rice_gold, e.x, e.y - 8, 1.4 + k * 0.4, side * 40)
                end
                curl(ids, -side * 1.5, 34)
            end
            sfx("enemy_shot.wav")
        elseif t == arrive + 280 then
            sprite_set_speed(e.id, leave * 2, 0.8, 0)
        end
        wait_time(1)
    end
    enemy_end(e)
end

-- Lancet: dives from the top at where the ship was, turned to its flight,
-- and leaves a wake while it is high: pairs of small orbs that appear
-- either side of its path, hold, and drift apart.
local WAKE_EVERY = ({24, 12, 10})[game_difficulty()]
local function lancet(x)
    local e = enemy_spawn(LANCET, x, 470, 8, 16, nil, SHEET)
    local a = towards_hero(x, 470)
    sprite_set_angle(e.id, 4.2 * speed_scale, a)
    for t = 1, 400 do
        if not enemy_alive(e) then
            break
        end
        if t % WAKE_EVERY == 6 and e.y > 220 and e.y < 440 then
            for side = -1, 1, 2 do
                local id = shoot(P.white, e.x, e.y, 0.8, a + side * 100)
                if id then
                    enbullet_set_delay(id, 16)
                end
            end
        end
        wait_time(1)
    end
    enemy_end(e)
end

---------------------------------------------------------------------------
-- A boss's life bar at the top of the field, under its name.
local function life_bar()
    local bar = sprite_create("bar.png", LAYER_EMBLEM)
    sprite_set_frame(bar, 0)
    sprite_set_position(bar, 192, 424, 0)
    return bar
end

local function show_life(bar, e)
    sprite_set_frame(bar, math.floor(40 * math.max(e.hp, 0) / e.max))
end

local function fade_out(s)
    sprite_set_alpha_speed(s, -0.05)
    sprite_set_decay(s, 20)
end

---------------------------------------------------------------------------
-- The Sentinel: a mid-boss in two halves. First a gate: a warned beam
-- straight down from each cannon while it holds still, aimed fans of gold
-- rice through the gate, and a move between; then a rain: rows of orbs that
-- appear across the top with a gap where the ship is, hold, and fall
-- faster and faster, with rings of rose between.
local SENTINEL_LIFE = 900
local SENTINEL_TIME = 1320
sentinel_half = 0

-- The gate: the beams start from the cannons' mouths, 37 pixels either
-- side of the centre and 35 below it; the sentinel moves only between
-- them (move glides it there).
local function sentinel_gate(s, x, move)
    while true do
        for side = -1, 1, 2 do
            enlaser_create(P.beam, x() + side * 37, 305, -90, 480, 12, 50, 150)
        end
        sfx("enemy_shot.wav")
        wait_time(60)
        for _ = 1, 4 do
            local n = count(5)
            for i = 1, n do
                shoot_hero(P.rice_gold, x(), 330, 2.6, (i - (n + 1) / 2) * 8)
            end
            wait_time(35)
        end
        move(192 + math.random(-70, 70))
        wait_time(30)
    end
end

local RAIN_EVERY = ({96, 72, 60})[game_difficulty()]
local function sentinel_rain(s, x)
    local row = 0
    while true do
        local hx = hero_x()
        local step = ({44, 32, 26})[game_difficulty()]
        for px = 14 + (row % 2) * step / 2, 370, step do
            if math.abs(px - hx) > 34 then
                local id = shoot(P.mine, px, 410, 0, -90)
                if id then
                    enbullet_set_delay(id, 40)
                    enbullet_set_accel(id, 0.035 * speed_scale, 2.6 * speed_scale)
                end
            end
        end
        row = row + 1
        if row % 2 == 0 then
            ring(P.ring_rose, x(), 340, 14, 1.5, row * 9)
            sfx("enemy_shot.wav")
        end
        wait_time(RAIN_EVERY)
    end
end

local function sentinel()
    local s = sprite_create("boss3.png", LAYER_ENEMY)
    sprite_start_animation(s, 3, 0)
    sprite_set_scale(s, 0.42)
    sprite_set_position(s, 192, 520, 0)
    sprite_set_speed(s, 0, -2, 0)
    local e = enemy_add(s, SENTINEL_LIFE, 44)
    e.dead = true -- no damage while it enters
    local bx = 192
    local function x() return bx end
    local function move(goal)
        for _ = 1, 50 do
            bx = bx + (goal - bx) * 0.1
            wait_time(1)
        end
    end
    local name = text_create("SENTINEL", 8, 412)
    text_tint(name, 0.9, 0.7, 1)
    local bar = life_bar()
    wait_time(90)
    sprite_set_speed(s, 0, 0, 0)
    e.dead = false
    implode(192, 340, 30, 0.8, 0.5, 1, 40)
    sentinel_half = 1
    thread_start(sentinel_gate, "sentinel_half ~= 1", s, x, move)
    local t = 0
    while t < SENTINEL_TIME and enemy_present(e) and not e.dead do
        t = t + 1
        if sentinel_half == 1 and (e.hp < e.max / 2 or t > SENTINEL_TIME / 2) then
            -- The second half: the gate's beams go, and the rain begins.
            sentinel_half = 2
            clear_bullets()
            explosion(bx, 340, 1.2)
            sfx("explode.wav")
            thread_start(sentinel_rain, "sentinel_half ~= 2", s, x)
        end
        if sentinel_half == 2 then
            bx = bx + (192 + 60 * math.sin(t / 90) - bx) * 0.05
        end
        sprite_set_position(s, bx, 340, 0)
        show_life(bar, e)
        wait_time(1)
    end
    sentinel_half = 3
    e.dead = true
    clear_bullets()
    text_remove(name)
    fade_out(bar)
    if e.hp <= 0 then
        explosion(bx, 340, 2)
        burst(bx, 340, 60, 0.85, 0.5, 1, 50)
        sfx("boss_explode.wav")
        score_add(e.max * 10)
        enemy_remove(e)
    else
        -- Outlasted: it withdraws.
        sprite_set_speed(s, 0, 2.5, 0)
        wait_time(60)
        enemy_remove(e)
    end
end

---------------------------------------------------------------------------
-- The boss.
boss_phase = 0
local BOSS_LIFE = {1500, 1700, 2000}
local BOSS_TIME = {1500, 1500, 2100}

-- Halos: two rings of violet rings at once, one curling each way for 50
-- frames, so that they cross in a lattice and then fly straight.
local function seraph_halos(x, y)
    while true do
        local rot = math.random(0, 29)
        curl(ring(P.ring_violet, x(), y() + 10, 12, 1.5, rot), 0.9, 50)
        curl(ring(P.ring_violet, x(), y() + 10, 12, 1.5, rot + 15), -0.9, 50)
        sfx("enemy_shot.wav")
        wait_time(64)
    end
end

local function seraph_shards(x, y)
    wait_time(30)
    while true do
        for side = -1, 1, 2 do
            local n = count(3)
            for i = 1, n do
                shoot_hero(P.shard_jade, x() + side * 56, y() - 4, 3.1, (i - (n + 1) / 2) * 9)
            end
        end
        wait_time(85)
    end
end

-- Wing beams: two warned beams from the wing tips, angled down and out,
-- that sweep in to fence the field's edges.
local function seraph_wing_beams(x, y, s)
    while true do
        wait_time(200)
        for side = -1, 1, 2 do
            sweeping_beam(s, x() + side * 56, y(), 270 + side * 62, 14, 50, 110, -side * 0.3)
        end
        sfx("enemy_shot.wav")
    end
end

-- Falling stars: bursts thrown up over the seraph that stop, hold, and
-- fall on points of the bottom edge, spread so that they land apart, at
-- three speeds, so that they come as a ragged wall whose gaps shift.
local function seraph_stars(x, y)
    while true do
        local ids = {}
        local n = count(10)
        for i = 1, n do
            local id = shoot(P.ring_gold, x(), y() + 20, 2.4, 30 + i * 120 / (n + 1))
            if id then
                watch_bullet(id)
                ids[#ids + 1] = id
            end
        end
        sfx("enemy_shot.wav")
        wait_time(34)
        each_alive(ids, function(id) enbullet_stop(id) end)
        wait_time(24)
        local spread = 384 / #ids
        local offset = math.random(0, 100) / 100
        local k = 0
        each_alive(ids, function(id)
            k = k + 1
            enbullet_lock_on(id, (k - offset) * spread, 0, 0, (2 + (k % 3) * 0.3) * speed_scale)
        end)
        wait_time(70)
    end
end

-- Whips of light: glowing curving lasers thrown down and out from both
-- sides that curl back in and speed up, then fly straight off.
local function seraph_whips(x, y)
    while true do
        wait_time(160)
        local whips = {}
        for side = -1, 1, 2 do
            for k = 0, 1 do
                local l = enlaser_create_curving(P.whip, x() + side * 40, y(), 1.4,
                                                 270 + side * (55 + k * 25), 34, 10)
                for _ = 1, 3 do
                    if not enlaser_destroyed(l) then
                        break
                    end
                end
                enlaser_set_turn(l, side * 0.8)
                enlaser_set_accel(l, 0.03, 3 * speed_scale)
                whips[#whips + 1] = l
            end
        end
        sfx("enemy_shot.wav")
        spawn(function()
            wait_time(80)
            for _, l in ipairs(whips) do
                if not enlaser_destroyed(l) then
                    enlaser_set_turn(l, 0)
                end
            end
        end)
    end
end

-- Shed of its wings (the last phase below half its life): a double spiral
-- of small white orbs from the eye.
local function seraph_spiral(x, y)
    local rot = 0
    while true do
        for arm = 0, 1 do
            shoot(P.white, x(), y(), 1.9, rot + arm * 180)
            shoot(P.white, x(), y(), 1.9, -rot + arm * 180 + 90)
        end
        rot = rot + 13
        wait_time(({9, 6, 5})[game_difficulty()])
    end
end

local function boss_fight()
    local s = sprite_create("boss3.png", LAYER_ENEMY)
    sprite_start_animation(s, 1, 0)
    sprite_set_scale(s, 0.5)
    sprite_set_position(s, 192, 520, 0)
    sprite_set_speed(s, 0, -2, 0)
    local e = enemy_add(s, 1, 50)
    e.dead = true -- no damage while it enters
    local bx, by = 192, 340
    local function x() return bx end
    local function y() return by end

    local caption = sprite_create("banner.png", LAYER_EMBLEM)
    sprite_set_frame(caption, 8)
    sprite_set_scale(caption, 0.4)
    sprite_set_position(caption, 76, 412, 0)
    sprite_set_alpha(caption, 0)
    sprite_set_alpha_speed(caption, 0.03)
    local bar = life_bar()
    local marks = {}
    for i = 1, 3 do
        marks[i] = sprite_create("herofx.png", LAYER_EMBLEM)
        sprite_set_frame(marks[i], FX_SPARK)
        sprite_set_scale(marks[i], 0.5)
        sprite_set_position(marks[i], 340 + i * 12, 410, 0)
        sprite_set_tint(marks[i], 0.5, 1, 0.7)
    end
    wait_time(90)
    sprite_set_speed(s, 0, 0, 0)
    implode(bx, by, 40, 0.4, 1, 0.7, 40)

    local patterns = {
        {seraph_halos, seraph_shards},
        {FEATHERS, seraph_wing_beams},
        {seraph_stars, seraph_whips},
    }
    for phase = 1, 3 do
        boss_phase = phase
        -- --skip-to boss1, boss2 ... starts here.
        engine_mark("boss" .. phase)
        e.hp, e.max, e.dead = BOSS_LIFE[phase], BOSS_LIFE[phase], false
        local runners = {}
        for _, pattern in ipairs(patterns[phase]) do
            if type(pattern) == "number" then
                -- The feathers follow the seraph until the phase ends.
                runners[#runners + 1] = bulletml_run_sprite(pattern, P.shard_gold, s)
            else
                thread_start(pattern, "boss_phase ~= " .. phase, x, y, s)
            end
        end
        local shed = false
        local t = 0
        while t < BOSS_TIME[phase] and enemy_present(e) and not e.dead do
            t = t + 1
            if phase == 1 then
                bx, by = 192 + 95 * math.sin(t / 110), 340 + 10 * math.sin(t / 40)
            elseif phase == 2 then
                bx, by = 192 + 50 * math.sin(t / 160), 345
            else
                bx, by = 192 + 70 * math.sin(t / 70), 330 + 18 * math.sin(t / 35)
            end
            if phase == 3 and not shed and e.hp < e.max / 2 then
                -- It sheds its wings: a clear, a flash, and the spiral.
                shed = true
                clear_bullets()
                explosion(bx, by, 1.4)
                burst(bx, by, 50, 0.5, 1, 0.7, 40)
                sfx("explode.wav")
                sprite_start_animation(s, 2, 0)
                sprite_set_blur(s, 1)
                enemy_set_tint(e, 1, 0.8, 0.8)
                background_set_fog_colour(0.4, 0.04, 0.1, 1)
                thread_start(seraph_spiral, "boss_phase ~= 3", x, y)
            end
            sprite_set_position(s, bx, by, 0)
            show_life(bar, e)
            wait_time(1)
        end
        boss_phase = phase + 0.5
        for _, r in ipairs(runners) do
            bulletml_stop(r)
        end
        e.dead = true
        sprite_set_frame(bar, 0)
        clear_bullets()
        fade_out(marks[4 - phase])
        explosion(bx, by, 1.6)
        sfx("explode.wav")
        if phase == 1 then
            background_set_fog_colour(0.16, 0.06, 0.24, 1)
            background_set_speed(0.01, -0.006)
        elseif phase == 2 then
            background_set_fog_colour(0.28, 0.05, 0.1, 1)
            background_set_fog_density(0.1, 0)
            background_set_speed(0.04, 0)
        end
        if phase < 3 then
            bx, by = boss_glide_home(s, bx, by)
        end
    end

    -- Defeated: a chain of explosions, and the seraph fades in its light.
    boss_phase = 4
    stage_clear = true
    engine_god_mode(-1)
    engine_weapon_lockdown(1)
    sfx("boss_explode.wav")
    fade_out(caption)
    fade_out(bar)
    for k = 1, 8 do
        explosion(bx + math.random(-55, 55), by + math.random(-45, 45), 1 + k * 0.15)
        clear_bullets()
        wait_time(10)
    end
    burst(bx, by, 120, 0.5, 1, 0.7, 60)
    burst(bx, by, 60, 1, 0.9, 0.5, 40)
    sprite_set_scale_speed(s, 0.02)
    sprite_set_alpha_speed(s, -0.025)
    sprite_set_decay(s, 40)
    enemy_remove(e)
end

---------------------------------------------------------------------------
-- The level.
music_play("music3.wav")
background_set_fog_colour(0.04, 0.13, 0.09, 1)
background_set_fog_density(0.07, 0)
background_set_speed(0.014, 0)
background_set_rotation(-45, 0, 0)
spawn(title_card, 7, "THE JADE CITADEL", 150)

-- Wave 1 (0:02-0:25): lines of moths from either side, two weavers.
engine_mark("wave1")
wait_time(130)
spawn(moth_line, true, false, 4)
wait_time(230)
spawn(moth_line, false, false, 4)
wait_time(230)
spawn(moth_line, true, true, 5)
wait_time(160)
spawn(weaver, 110, 350, -1)
spawn(weaver, 274, 350, 1)
wait_time(200)
spawn(moth_line, false, true, 5)
wait_time(240)
spawn(moth_line, true, false, 3)
spawn(moth_line, false, false, 3)
wait_time(260)

-- Wave 2 (0:25-0:46): prisms and their turning crosses, moths between.
engine_mark("wave2")
background_set_fog_colour(0.1, 0.06, 0.16, 1)
background_set_speed(0.02, 0.004)
spawn(prism, 192, 330, 0.3)
wait_time(260)
spawn(moth_line, true, false, 4)
wait_time(200)
spawn(prism, 96, 360, -0.3)
spawn(prism, 288, 360, 0.3)
wait_time(240)
spawn(moth_line, false, true, 4)
wait_time(280)
spawn(moth_line, true, true, 3)
spawn(moth_line, false, false, 3)
wait_time(260)

-- Wave 3 (0:46-1:06): weavers in a V, lancets diving between them.
engine_mark("wave3")
background_set_fog_colour(0.05, 0.15, 0.13, 1)
background_set_speed(0.024, -0.004)
spawn(weaver, 96, 370, -1)
spawn(weaver, 192, 320, 1)
spawn(weaver, 288, 370, 1)
wait_time(120)
for i = 1, 8 do
    spawn(lancet, 40 + ((i * 137) % 304))
    wait_time(55)
end
spawn(weaver, 140, 340, -1)
spawn(weaver, 244, 340, 1)
for i = 1, 6 do
    spawn(lancet, 40 + ((i * 211) % 304))
    wait_time(50)
end
wait_time(200)

-- The Sentinel (1:06-1:28 at the most).
engine_mark("midboss")
background_set_fog_colour(0.16, 0.12, 0.04, 1)
background_set_speed(0.012, 0)
sentinel()
wait_time(90)

-- Wave 4 (to 1:52 or so): the citadel's last guard, all kinds at once; the
-- ground rushes.
engine_mark("wave4")
background_set_fog_colour(0.14, 0.05, 0.2, 1)
background_set_speed(0.034, 0)
spawn(moth_line, true, false, 4)
spawn(moth_line, false, true, 4)
wait_time(120)
spawn(prism, 192, 350, 0.35)
wait_time(200)
for i = 1, 6 do
    spawn(lancet, 40 + ((i * 173) % 304))
    wait_time(40)
end
spawn(weaver, 100, 360, -1)
spawn(weaver, 284, 360, 1)
wait_time(160)
spawn(moth_line, true, true, 4)
spawn(moth_line, false, false, 4)
wait_time(360)

-- Warning: crimson fog thickens, the seraph comes.
background_set_fog_colour(0.35, 0.05, 0.12, 1)
background_set_fog_density(0.08, 0.0002)
spawn(warning_banner, 4, function(s) sprite_set_tint(s, 0.8, 1, 0.85) end)
wait_time(190)
background_set_fog_colour(0.05, 0.15, 0.1, 1)
background_set_fog_density(0.09, 0)
background_set_speed(0.016, 0)
boss_fight()

-- The end: the citadel's fog turns golden, the caption and summary stay.
background_set_fog_colour(0.5, 0.42, 0.2, 1)
background_set_fog_density(0.08, -0.0001)
background_set_speed(0.006, 0)
wait_time(60)
if not game_over then
    stage_clear_summary()
end
wait_time(600)
