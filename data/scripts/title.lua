-- title: the title screen, with its menus. The engine shows it first in a
-- window (not with --stage, --record or --replay, and never headless) and
-- comes back to it when a stage ends with game_title(). There is no ship:
-- the screen reads the menu keys (menu_input) and reaches the game through
-- game_new (the main game), game_start and game_marks (practice),
-- settings_get and settings_set, scores_get, replay_choose (the engine's
-- replay chooser) and data_set_list and data_set_play (the other data sets
-- of the player's sets folder). The text helpers come from the hero script.
--
-- With --debug, every screen logs its name and the lines it shows (scores,
-- settings) each time it is drawn, so that a run can be followed from its
-- error stream.

local DIFFICULTY = {"EASY", "NORMAL", "HARD"}
local ACTIONS = {"up", "down", "left", "right", "fire", "cancel", "focus", "extra"}

local beeps = {}
local function beep(name)
    if beeps[name] then
        sound_play(beeps[name])
    end
end

---------------------------------------------------------------------------
-- Lines of text on the current screen, removed when it is drawn again.
local shown = {}

local function clear_screen()
    for _, glyphs in ipairs(shown) do
        text_remove(glyphs)
    end
    shown = {}
end

local function line(text, y, r, g, b)
    local glyphs = text_centred(text, y)
    text_tint(glyphs, r or 1, g or 1, b or 1)
    shown[#shown + 1] = glyphs
    return glyphs
end

-- A line in two columns: the name from the left, the value at a fixed
-- column, so that the values of a screen line up.
local NAME_X, VALUE_X = 40, 210
local function columns(name, value, y, r, g, b)
    for _, part in ipairs({{name, NAME_X}, {value, VALUE_X}}) do
        local glyphs = text_create(part[1], part[2], y)
        text_tint(glyphs, r or 1, g or 1, b or 1)
        shown[#shown + 1] = glyphs
    end
end

-- A menu: entries {text = function or string, left/right/confirm = function}
-- drawn from y downwards; extra(y) draws what goes under them. Returns when
-- an entry's action returns true (or cancel is pressed, when back is set).
local function menu(title, entries, extra, back)
    local chosen = 1
    -- Long menus close up so that they fit above the foot of the field.
    local spacing = math.min(19, math.floor(250 / #entries))
    local function draw()
        clear_screen()
        log("screen: " .. (title ~= "" and title or "MAIN"))
        line(title, 300, 0.7, 0.9, 1)
        for k, entry in ipairs(entries) do
            local text = type(entry.text) == "function" and entry.text() or entry.text
            local y = 268 - spacing * k
            local r, g, b = 0.7, 0.7, 0.8
            if k == chosen then
                r, g, b = 1, 0.9, 0.4
                log("chosen: " .. text)
            end
            if entry.value then
                local value = entry.value()
                columns((k == chosen and "> " or "  ") .. text, value, y, r, g, b)
                if k == chosen then
                    log("chosen: " .. text .. " " .. value)
                end
            elseif k == chosen then
                line("> " .. text .. " <", y, r, g, b)
            else
                line(text, y, r, g, b)
            end
        end
        if extra then
            extra(256 - spacing * #entries - 16)
        end
    end
    draw()
    while true do
        local entry = entries[chosen]
        if entry.waiting then
            -- An entry that waits for a key takes the next one pressed.
            local name = key_pressed()
            if name then
                entry.waiting = false
                entry.bind(name)
                beep("shot.wav")
                draw()
            end
        else
            local key = menu_input()
            if key == "up" or key == "down" then
                chosen = (chosen + (key == "up" and -2 or 0)) % #entries + 1
                beep("graze.wav")
                draw()
            elseif (key == "left" or key == "right" or key == "confirm") and entry[key] then
                beep(key == "confirm" and "shot.wav" or "graze.wav")
                if entry[key](entry) then
                    return
                end
                draw()
            elseif key == "cancel" and back then
                beep("hit.wav")
                return
            end
        end
        wait_time(1)
    end
end

---------------------------------------------------------------------------
-- The settings screen: volumes, window, keys.
local function setting(name)
    return settings_get(name)
end

local function keep(name, value)
    local kept, why = settings_set(name, value)
    if not kept then
        log("settings_set: " .. tostring(why))
    end
end

local function volume(name, label)
    local function change(delta)
        local v = math.max(0, math.min(100, tonumber(setting(name)) + delta))
        keep(name, v)
    end
    return {
        text = label,
        value = function() return string.format("< %3d >", tonumber(setting(name))) end,
        left = function() change(-10) end,
        right = function() change(10) end,
    }
end

local function key_entry(action)
    local entry = {}
    entry.text = string.upper(action)
    entry.value = function()
        if entry.waiting then
            return "PRESS A KEY"
        end
        return string.upper(setting("key_" .. action))
    end
    entry.confirm = function(self)
        self.waiting = true
    end
    entry.bind = function(name)
        keep("key_" .. action, name)
    end
    return entry
end

-- The joystick's buttons, 0 to 31, chosen with left and right.
local function joystick_screen()
    local entries = {}
    for _, action in ipairs({"fire", "cancel", "focus", "extra", "pause"}) do
        local name = "joy_" .. action
        local function change(delta)
            keep(name, (tonumber(setting(name)) + delta) % 32)
        end
        entries[#entries + 1] = {
            text = string.upper(action),
            value = function() return string.format("< %2d >", tonumber(setting(name))) end,
            left = function() change(-1) end,
            right = function() change(1) end,
        }
    end
    entries[#entries + 1] = {text = "BACK", confirm = function() return true end}
    menu("JOYSTICK BUTTONS", entries, nil, true)
end

local function settings_screen()
    local entries = {
        volume("sound_volume", "SOUND"),
        volume("music_volume", "MUSIC"),
        {
            -- No larger than fits the screen; it applies at the next start.
            text = "SCALE",
            value = function()
                return "< " .. setting("scale") .. " >  UP TO " .. game_window_fit()
            end,
            left = function() keep("scale", math.max(1, tonumber(setting("scale")) - 1)) end,
            right = function()
                keep("scale", math.min(game_window_fit(), tonumber(setting("scale")) + 1))
            end,
        },
        {
            text = "FULL SCREEN",
            value = function() return setting("full_screen") == "1" and "ON" or "OFF" end,
            confirm = function() keep("full_screen", setting("full_screen") == "1" and 0 or 1) end,
        },
        {
            -- The "fps:" label at the foot of the field.
            text = "FRAME RATE",
            value = function() return setting("show_frame_rate") == "1" and "SHOWN" or "HIDDEN" end,
            confirm = function()
                keep("show_frame_rate", setting("show_frame_rate") == "1" and 0 or 1)
            end,
        },
    }
    for _, action in ipairs(ACTIONS) do
        entries[#entries + 1] = key_entry(action)
    end
    entries[#entries + 1] = {text = "JOYSTICK BUTTONS", confirm = function() joystick_screen() end}
    entries[#entries + 1] = {text = "BACK", confirm = function() return true end}
    local function extra()
        for _, name in ipairs({"sound_volume", "music_volume", "show_frame_rate", "key_fire"}) do
            log("settings: " .. name .. " = " .. setting(name))
        end
    end
    menu("SETTINGS", entries, extra, true)
end

---------------------------------------------------------------------------
-- The data sets of the sets folder, ten a page. Choosing one ends the game,
-- which starts again with it (data_set_play); true then.
local function data_sets_screen(files, names)
    local first, outcome = 1, "page"
    while outcome == "page" do
        outcome = "back"
        local entries = {}
        for k = first, math.min(#files, first + 9) do
            entries[#entries + 1] = {
                text = string.upper(names[k]),
                confirm = function()
                    local switching, why = data_set_play(files[k])
                    if not switching then
                        log("data_set_play: " .. tostring(why))
                        return false
                    end
                    outcome = "chosen"
                    return true
                end,
            }
        end
        if #files > 10 then
            entries[#entries + 1] = {
                text = "MORE",
                confirm = function()
                    first = first + 10 > #files and 1 or first + 10
                    outcome = "page"
                    return true
                end,
            }
        end
        entries[#entries + 1] = {text = "BACK", confirm = function() return true end}
        menu("DATA SETS", entries, nil, true)
    end
    return outcome == "chosen"
end

---------------------------------------------------------------------------
-- The main menu, with the main game's high scores at the chosen difficulty
-- (the game's: --difficulty, else the one kept), and practice, with the
-- best scores of the chosen stage, start and difficulty. Practice offers the
-- stages the main game has reached, the stage practised last first, from
-- its start or from a mark it was seen to make.
local stage = math.max(1, math.min(game_reached(), tonumber(settings_get("stage"))))
local difficulty = game_difficulty()

-- The best five of the main game (no stage) or of a stage practised from a
-- mark ("": its start).
local function scores_lines(y, practised, from)
    local heading, list
    if practised then
        local start = from ~= "" and string.upper(from):sub(1, 12) or "ITS START"
        heading = string.format("BEST OF STAGE %d FROM %s, %s", practised, start,
                                DIFFICULTY[difficulty])
        list = scores_get(practised, difficulty, from)
    else
        heading = "BEST GAMES, " .. DIFFICULTY[difficulty]
        list = scores_get(0, difficulty)
    end
    line(heading, y, 0.7, 0.9, 1)
    if #list == 0 then
        line("NO SCORES YET", y - 19, 0.6, 0.6, 0.7)
    end
    for k = 1, math.min(#list, 5) do
        local name = list[k].name ~= "" and list[k].name or "-"
        local text = string.format("%d. %08d %-10s %s", k, list[k].points, name, list[k].date)
        line(text, y - 19 * k, 0.9, 0.9, 0.9)
        log("title: " .. text)
    end
end

local function difficulty_entry()
    return {
        text = function() return "DIFFICULTY  < " .. DIFFICULTY[difficulty] .. " >" end,
        left = function()
            difficulty = math.max(1, difficulty - 1)
            keep("difficulty", difficulty)
        end,
        right = function()
            difficulty = math.min(3, difficulty + 1)
            keep("difficulty", difficulty)
        end,
    }
end

-- Returns true once a stage is started (the title's menus end there).
local function practice_screen()
    local marks = game_marks(stage)
    local from = 0 -- the stage's start; else the index of a mark
    local started = false
    local function mark()
        return marks[from] or ""
    end
    local function choose_stage(delta)
        stage = math.max(1, math.min(game_reached(), stage + delta))
        marks, from = game_marks(stage), 0
    end
    local function choose_mark(delta)
        from = (from + delta) % (#marks + 1)
    end
    local entries = {
        {
            text = function() return string.format("STAGE  < %d >", stage) end,
            left = function() choose_stage(-1) end,
            right = function() choose_stage(1) end,
        },
        {
            text = function()
                return "FROM  < " .. (from > 0 and string.upper(mark()) or "START") .. " >"
            end,
            left = function() choose_mark(-1) end,
            right = function() choose_mark(1) end,
        },
        difficulty_entry(),
        {
            text = "START",
            confirm = function()
                game_start(stage, difficulty, mark())
                started = true
                return true
            end,
        },
        {text = "BACK", confirm = function() return true end},
    }
    menu("PRACTICE", entries, function(y) scores_lines(y, stage, mark()) end, true)
    return started
end

local function main_menu()
    local entries = {
        {text = "START", confirm = function() game_new(difficulty) return true end},
        {text = "PRACTICE", confirm = function() return practice_screen() end},
        difficulty_entry(),
        {text = "REPLAYS", confirm = function() replay_choose() return true end},
        {text = "SETTINGS", confirm = function() settings_screen() end},
    }
    -- Other data sets are offered only where the player has some.
    local files, names = data_set_list()
    if #files > 0 then
        entries[#entries + 1] = {
            text = "DATA SETS",
            confirm = function() return data_sets_screen(files, names) end,
        }
    end
    entries[#entries + 1] = {text = "QUIT", confirm = function() game_quit() return true end}
    menu("", entries, function(y) scores_lines(y) end, false)
end

---------------------------------------------------------------------------
-- The look: the ground drifting under blue fog, the name in large glowing
-- letters, slow glowing bullets falling behind the menu.
background_set_fog_colour(0.05, 0.08, 0.2, 1)
background_set_fog_density(0.05, 0)
background_set_speed(0.003, 0)
music_play("music.wav")
for _, name in ipairs({"graze.wav", "shot.wav", "hit.wav"}) do
    beeps[name] = sound_create(name)
end

local logo = {}
for i = 1, 5 do
    local s = sprite_create("fontg.png", LAYER_EMBLEM)
    sprite_set_frame(s, string.byte("VEXAL", i) - 32)
    sprite_set_scale(s, 3.5)
    sprite_set_position(s, 192 + (i - 3) * 34, 380, 0)
    sprite_set_tint(s, 0.6, 0.85, 1)
    logo[i] = s
end
thread_start(function()
    while true do
        local t = engine_get_frame()
        for i, s in ipairs(logo) do
            sprite_set_position(s, 192 + (i - 3) * 34, 380 + 4 * math.sin(t / 20 + i * 0.7), 0)
        end
        wait_time(1)
    end
end, "logo")

local drift = enbullet_create_proto("bullets.png", 5, 0, 0.5)
enbullet_proto_set_blend(drift, 1)
enbullet_proto_set_facing(drift, 0, 0)
-- They fall at the sides, clear of the menu's text in the middle.
thread_start(function()
    while true do
        local x = math.random(0, 1) == 0 and math.random(4, 60) or math.random(324, 380)
        enbullet_create(drift, x, 460, 0.6 + math.random() * 0.8, -90)
        wait_time(12)
    end
end, "drift")

while true do
    main_menu()
    wait_time(1)
end
