-- Builds, plays and exports an Ardour session with one instrument on a MIDI track, for
-- ardour7-lua on Ardour's dummy audio engine (no sound card, no X server).
--
--   ardour7-lua ardour-session.lua create SESSION LV2|VST3 PLUGIN GROOVE [bus=NAME]... [ID=VALUE]...
--     a new session in the folder SESSION: a MIDI track with the instrument PLUGIN (its
--     name or URI) and one region holding the notes of the file GROOVE (lines "beat note
--     velocity"), the parameters ID set to VALUE (as Ardour takes them: normalised to 0..1
--     for VST3), saved. Prints how long the instrument took from its instantiation to its
--     first sound. With bus=NAME, the track takes all of the instrument's outputs (Strict I/O
--     off) and, as Ardour's "fan out" does, feeds a stereo bus NAME from the instrument's
--     output group NAME, each output into the bus input its description names; it prints
--     every output's description as "Ausgang N: NAME | GROUP | CHANNEL".
--   ardour7-lua ardour-session.lua export SESSION FOLDER SECONDS [bus=NAME] [ID=VALUE]...
--     loads the session, checks that the parameters ID hold VALUE, exports the first
--     SECONDS of the master bus into FOLDER with the export preset "Trumbel float"; the
--     session is saved again first. With bus=NAME, the bus NAME is the only one connected
--     to the master bus.
--
-- Every failure ends the script with "Fehler: ..." on standard output, and success with
-- "Fertig.". Ardour may crash while closing the session after that; the caller judges
-- the output and the files written, not the exit status.

local sessionName = "trumbel"
local exportPreset = "7a0d3c2e-5b1f-4e8a-9c6d-2f4b8e1a7c30" -- written by ardour-host-test.sh
local ticksPerBeat = 1920 -- Temporal::ticks_per_beat

local function say (...)
    print (...)
    io.stdout:flush ()
end

local function fail (message)
    say ("Fehler: " .. message)
    os.exit (1)
end

local function startDummyEngine ()
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    if backend:isnil () then
        fail ("Ardours Dummy-Audio-Engine fehlt.")
    end
    backend:set_device_name ("Silence")
    backend:set_sample_rate (48000)
end

local function readGroove (path)
    local file = io.open (path)
    if not file then
        fail ("Die Notenliste " .. path .. " fehlt.")
    end
    local notes = {}
    for line in file:lines () do
        local beat, note, velocity = line:match ("^([%d.]+) (%d+) (%d+)$")
        if beat then
            notes[#notes + 1] = { beat = tonumber (beat), note = tonumber (note), velocity = tonumber (velocity) }
        end
    end
    file:close ()
    if #notes == 0 then
        fail ("Die Notenliste " .. path .. " enthaelt keine Noten.")
    end
    return notes
end

-- The parameter settings and the bus names among the arguments from the given one on.
local function parseOptions (first)
    local settings, buses = {}, {}
    for i = first, #arg do
        local bus = arg[i]:match ("^bus=(.+)$")
        local id, value = arg[i]:match ("^([%w_]+)=(-?[%d.]+)$")
        if bus then
            buses[#buses + 1] = bus
        elseif id then
            settings[id] = tonumber (value)
        else
            fail ("Unverstaendliche Einstellung " .. arg[i])
        end
    end
    return settings, buses
end

local function instrumentTrack ()
    for route in Session:get_routes ():iter () do
        local track = route:to_track ()
        if not track:isnil () and not track:nth_plugin (0):isnil () then
            return track
        end
    end
    fail ("Die Sitzung hat keine Spur mit einem Instrument.")
end

-- Ardour addresses a plug-in's parameters by the position among its controls.
local function controlIndices (plugin)
    local indices = {}
    local control = 0
    for j = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_is_control (j) then
            if plugin:parameter_is_input (j) then
                indices[plugin:parameter_label (j)] = control
            end
            control = control + 1
        end
    end
    return indices
end

-- The plug-in shows parameter names, not IDs; this table is the part of the names the
-- host test changes.
local parameterNames = { human = "Humanize", snare_level = "Snare Pegel" }

local function forEachSetting (track, settings, action)
    local processor = track:nth_plugin (0)
    local plugin = processor:to_insert ():plugin (0)
    local indices = controlIndices (plugin)
    for id, value in pairs (settings) do
        local name = parameterNames[id] or id
        local index = indices[name]
        if not index then
            fail ("Das Instrument hat keinen Parameter " .. name .. ".")
        end
        action (processor, index, name, value)
    end
end

local function makeGrooveRegion (track, notes)
    local lastBeat = 0
    for _, n in ipairs (notes) do
        lastBeat = math.max (lastBeat, n.beat)
    end
    local length = math.floor ((lastBeat + 4) * 24000) -- 120 BPM at 48 kHz: 24000 samples a beat
    -- Bouncing the empty track, which has no instrument yet, gives an empty MIDI region.
    local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), track:main_outs (), false, "Groove")
    local midi = region:to_midiregion ()
    if region:isnil () or midi:isnil () then
        fail ("Ardour hat keine MIDI-Region angelegt.")
    end
    local model = midi:midi_source (0):model ()
    local command = model:new_note_diff_command ("Groove")
    for _, n in ipairs (notes) do
        local whole = math.floor (n.beat)
        local ticks = math.floor ((n.beat - whole) * ticksPerBeat + 0.5)
        command:add (ARDOUR.LuaAPI.new_noteptr (9, Temporal.Beats (whole, ticks), Temporal.Beats (0, ticksPerBeat // 4),
                                                n.note, n.velocity))
    end
    model:apply_command (Session, command)
    track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
end

local function save ()
    if Session:save_state ("", false, false, false, false, false) ~= 0 then
        fail ("Ardour konnte die Sitzung nicht speichern.")
    end
end

-- Plays the session from its start and waits for the master bus to sound; the time it
-- took since the given moment, and the session sample at which the sound was heard.
local function untilSound (since)
    Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
    local meter = Session:master_out ():peak_meter ()
    for _ = 1, 10000 do
        if meter:meter_level (0, ARDOUR.MeterType.MeterPeak) > -60 then
            local heard = (ARDOUR.LuaAPI.monotonic_time () - since) / 1e6
            local position = Session:transport_sample ()
            Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
            return heard, position
        end
        ARDOUR.LuaAPI.usleep (1000)
    end
    fail ("Das Instrument ist beim Abspielen stumm geblieben.")
end

-- Inserts the instrument into the track that already holds the groove and plays at once,
-- so that the time to the first sound is the instrument's own (instantiation, its
-- kit loading) plus one cycle of the engine.
local function insertInstrument (track, format, pluginName)
    local started = ARDOUR.LuaAPI.monotonic_time ()
    local instrument = ARDOUR.LuaAPI.new_plugin (Session, pluginName, ARDOUR.PluginType[format], "")
    if instrument:isnil () then
        fail ("Ardour kennt das Instrument " .. pluginName .. " (" .. format .. ") nicht.")
    end
    if track:add_processor_by_index (instrument, 0, nil, true) ~= 0 then
        fail ("Ardour konnte das Instrument nicht in die Spur einfuegen.")
    end
    local inserted = (ARDOUR.LuaAPI.monotonic_time () - started) / 1e6
    local heard, position = untilSound (started)
    say (string.format ("Vom Instanziieren bis zum ersten Klang: %.0f ms (Instanziieren und Einfuegen %.0f ms, "
                        .. "gehoert bis Sample %d der Sitzung)", heard * 1000, inserted * 1000, position))
end

-- Without Strict I/O the track has an output for each of its instrument's; each of these
-- whose group has a bus in the list feeds the bus input that the output's description
-- names as its channel in the group.
local function fanOut (track, busNames)
    local audio = ARDOUR.DataType ("audio")
    local insert = track:nth_plugin (0):to_insert ()
    local outputs = insert:output_streams ():n_audio ()
    if track:output ():n_ports ():n_audio () ~= outputs then
        fail (string.format ("Die Spur hat %d Ausgaenge, ihr Instrument %d.", track:output ():n_ports ():n_audio (),
                             outputs))
    end
    track:output ():disconnect_all (nil)
    -- Bypassed as Ardour's own fan-out does: behind the panner the track's outputs stayed silent.
    track:panner_shell ():set_bypassed (true)
    local buses = {}
    for _, name in ipairs (busNames) do
        local routes = Session:new_audio_route (2, 2, nil, 1, name, ARDOUR.PresentationInfo.Flag.AudioBus,
                                                ARDOUR.PresentationInfo.max_order)
        if routes:size () ~= 1 or routes:front ():name () ~= name then
            fail ("Ardour konnte keinen Bus " .. name .. " anlegen.")
        end
        buses[name] = routes:front ()
    end
    for p = 0, outputs - 1 do
        local description = insert:plugin (0):describe_io_port (audio, false, p)
        say (string.format ("Ausgang %d: %s | %s | %d", p + 1, description.name, description.group_name,
                            description.group_channel))
        local bus = buses[description.group_name]
        if bus and description.group_channel < 2 then
            track:output ():audio (p):connect (bus:input ():audio (description.group_channel):name ())
        end
    end
end

local function create (folder, format, pluginName, groovePath, settings, buses)
    local notes = readGroove (groovePath)
    startDummyEngine ()
    if not create_session (folder, sessionName, 48000) then
        fail ("Ardour konnte keine Sitzung in " .. folder .. " anlegen.")
    end
    local strictIo = #buses == 0
    local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                           ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), strictIo,
                                           ARDOUR.PluginInfo (), nil, nil, 1, "Drums",
                                           ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
    if tracks:size () ~= 1 then
        fail ("Ardour konnte keine MIDI-Spur anlegen.")
    end
    local track = tracks:front ()
    makeGrooveRegion (track, notes)
    insertInstrument (track, format, pluginName)
    if #buses > 0 then
        fanOut (track, buses)
    end
    forEachSetting (track, settings, function (processor, index, name, value)
        if not ARDOUR.LuaAPI.set_processor_param (processor, index, value) then
            fail ("Ardour konnte " .. name .. " nicht auf " .. value .. " setzen.")
        end
    end)
    -- JUCE's VST3 wrapper passes a host's parameter change to the processor in its next
    -- audio cycle, and the state saved before that would still hold the old value: give
    -- the engine a few cycles of its 1024 samples, as any user's save comes later too.
    ARDOUR.LuaAPI.usleep (200000)
    save ()
end

-- Of the session's busses, only the named one stays connected to the master bus.
local function connectAloneToMaster (name)
    local master = Session:master_out ():input ()
    local found = false
    for route in Session:get_routes ():iter () do
        if route:to_track ():isnil () and not route:is_master () and not route:is_monitor () then
            route:output ():disconnect_all (nil)
            if route:name () == name then
                for c = 0, 1 do
                    route:output ():audio (c):connect (master:audio (c):name ())
                end
                found = true
            end
        end
    end
    if not found then
        fail ("Die Sitzung hat keinen Bus " .. name .. ".")
    end
end

local function export (folder, exportFolder, seconds, settings, buses)
    if #buses > 1 then
        -- Ardour 7.3 often crashes in a second export in one run.
        fail ("Ein Export nimmt hoechstens einen Bus.")
    end
    startDummyEngine ()
    if not load_session (folder, sessionName) then
        fail ("Ardour konnte die Sitzung in " .. folder .. " nicht laden.")
    end
    forEachSetting (instrumentTrack (), settings, function (processor, index, name, value)
        local restored = ARDOUR.LuaAPI.get_processor_param (processor, index)
        say (string.format ("%s nach dem Laden: %g", name, restored))
        if math.abs (restored - value) > 1e-3 then
            fail (string.format ("%s ist nach dem Laden %g statt %g.", name, restored, value))
        end
    end)
    -- Saved before the export: Ardour 7.3 corrupts its heap now and then when it saves
    -- right after an export.
    save ()
    if #buses == 1 then
        connectAloneToMaster (buses[1])
    end
    local job = Session:simple_export ()
    job:set_name (buses[1] or "groove")
    job:set_folder (exportFolder)
    job:set_range (0, math.floor (seconds * 48000))
    if not job:set_preset (exportPreset) or not job:check_outputs () or not job:run_export () then
        fail ("Der Export ist fehlgeschlagen.")
    end
end

local mode = arg[1]
if mode == "create" and #arg >= 5 then
    create (arg[2], arg[3], arg[4], arg[5], parseOptions (6))
elseif mode == "export" and #arg >= 4 then
    export (arg[2], arg[3], tonumber (arg[4]), parseOptions (5))
else
    fail ("Aufruf: ardour-session.lua create SITZUNG LV2|VST3 PLUGIN NOTEN [bus=NAME]... [ID=WERT]... | "
          .. "export SITZUNG ORDNER SEKUNDEN [bus=NAME] [ID=WERT]...")
end
say ("Fertig.")
close_session ()
