// A level that does in the same frames what makes runs part when anything
// depends on the memory layout: eight threads that create bullets and
// sprites every frame from math.random, threads that start their successor
// and end, particles, a graze callback that makes bullets, coroutines that
// join as threads, AI_table read by a script, bullets that steer, lasers of
// every kind (one following a sprite), clears, and BulletML runners (one on
// a sprite) whose bullets aim, turn and accelerate with $rand and $rank.
// Written for the tests' small data set (sheets "bullet.png" and
// "kel_2.png"), whose init loads "bullet.png" already when it comes from the
// world fixture, and BUSY_PATTERN as the data set's "busy.xml" (a recording
// names the data set it was made with: the level must not write into its
// own while it plays, or its replay would find another).
#pragma once

namespace testing_support {

inline const char* const BUSY_PATTERN =
    R"(<bulletml><action label="top"><repeat><times>99999</times><action>
<fire><direction type="sequence">$rand*40+7</direction><speed>1+$rank</speed>
<bulletRef label="b"><param>$rand*20-10</param></bulletRef></fire><wait>1+$rand*4</wait>
</action></repeat></action>
<bullet label="b"><action><wait>20</wait><changeDirection><direction type="aim">$1</direction>
<term>15</term></changeDirection><accel><vertical type="sequence">0.01</vertical><term>30</term>
</accel><wait>$rand*30</wait><fire><direction type="relative">180</direction><bullet/></fire>
</action></bullet></bulletml>)";

inline const char* const BUSY_LEVEL = R"(
spritesheet_load("bullet.png")
local p = enbullet_create_proto("bullet.png", 1, 1, 1)
sprite_set_scale(hero_sprite(), 0.5)
made = 0
function hero_graze()
    enbullet_create(p, hero_x() + 12, hero_y(), 1, math.random(0, 359))
end
local function worker(k)
    while true do
        local b = enbullet_create(p, 40 * k, 430, 1 + math.random() * 2, math.random(200, 340))
        if k % 2 == 0 then
            enbullet_set_turn(b, math.random(-3, 3))
            enbullet_set_accel(b, 0.05, math.random(1, 4))
        end
        local s = sprite_create("bullet.png", LAYER_ENEMY)
        sprite_set_position(s, math.random(0, 384), 440, 0)
        sprite_set_speed(s, math.random(-2, 2), -3, math.random(-5, 5))
        particle_create_from(40 * k, 300, 10 + math.random(0, 20))
        made = made + 1
        wait_time(1)
    end
end
local function chain(n)
    wait_time(1 + n % 3)
    enbullet_create_hero(p, math.random(0, 384), 400, 2, 0)
    thread_start(chain, "", n + 1)
end
for k = 1, 8 do
    thread_start(worker, "", k)
end
for k = 1, 4 do
    thread_start(chain, "", k)
end
local co = coroutine.create(function()
    while true do
        wait_time(math.random(1, 4))
        local n = 0
        for _ in pairs(AI_table) do n = n + 1 end
        enbullet_create(p, 192, 440, 1, -90 + n)
    end
end)
coroutine.resume(co)
enbullet_create(p, hero_x() + 12, hero_y(), 0, 0)
bulletml_set_rank(0.3)
local pattern = bulletml_load("busy.xml")
bulletml_run(pattern, p, 192, 380)
local carrier = sprite_create("bullet.png", LAYER_ENEMY)
sprite_set_position(carrier, 40, 400, 0)
sprite_set_speed(carrier, 0.5, 0, 0)
bulletml_run_sprite(pattern, p, carrier)
while true do
    wait_time(30)
    local burst = sprite_create("bullet.png", LAYER_EMBLEM)
    sprite_set_position(burst, math.random(0, 384), math.random(0, 448), 0)
    sprite_set_decay(burst, 20)
    local l = enlaser_create_curving(p, math.random(0, 384), 440, 2, math.random(200, 340), 24, 8)
    enlaser_set_turn(l, math.random(-2, 2))
    enlaser_set_follow(enlaser_create(p, 0, 0, math.random(-120, -60), 300, 10, 10, 40), burst)
    enlaser_create_moving(p, math.random(0, 384), 440, 3, -90, 60, 6)
    if math.random() < 0.3 then
        enbullet_clear(math.random(0, 384), math.random(0, 448), 60)
    end
end
)";

} // namespace testing_support
