-- SPDX-License-Identifier: AGPL-3.0-or-later
-- SPDX-FileCopyrightText: 2026 Varno
-- Drives Brineflux inside a headless Ardour 7 session. Run by ardour7-lua (Ardour's luasession),
-- one step per process, from ardour_session_test.py, which makes the audio, replaces files
-- between steps and checks everything this script reports. Every fact is printed on a line of
-- its own starting with "@@ "; the last line of a step that ran to its end is "@@ done".
--
--   create <session-dir> <name> <frames>
--       A new 48 kHz session with one stereo track "Take" holding one region of <frames> silent
--       samples at the session start (luasession has no audio-file import: the driver replaces
--       the region's two source files with its own audio before the next step).
--   render-vst3 <session-dir> <name> <frames> <bpm> <space> <grit> <drift> <melt> <out-dir>
--       Sets the tempo, inserts the VST3 on the track, sets its four knobs (percent), bounces the
--       track through it and saves the session; then bounces with the plug-in deactivated, and
--       with the plug-in active and its Bypass parameter at 1. The session is not saved again,
--       so it holds the state that made the first bounce.
--   reopen-vst3 <session-dir> <name> <frames> <out-dir>
--       Loads the saved session, reports the knobs and latency of the VST3 it restored and
--       bounces the track through it again.
--   render-lv2 <session-dir> <name> <frames> <first-bpm> <bpm> <space> <grit> <drift> <melt> <out-dir>
--       With the engine stopped (see step_render_lv2): inserts the LV2 at <first-bpm>, sets its
--       knobs, bounces; changes the tempo to <bpm> and bounces twice; then the two bypasses.
--   preset-lv2 <session-dir> <name> <frames> <bpm> <label> <out-dir>
--       With the engine stopped: inserts the LV2 at <bpm>, loads its factory preset <label> from
--       the presets' bundle as a user picks it from the insert's preset menu, bounces, and saves
--       the session (with the plug-in's own state, which the driver reads the knobs from).
--
-- A bounce runs Track:bounce_range over [0, frames) with the plug-in as the included endpoint:
-- Ardour's offline, latency-compensated render of the track's playlist through its processors
-- (it drops the endpoint's latency from the front and runs that many samples more at the end).
-- Each bounced channel is copied to <out-dir>/<label>-<channel>.wav at once.

local SAMPLE_RATE = 48000

local function report (...)
	local parts = {}
	for _, v in ipairs ({...}) do parts[#parts + 1] = tostring (v) end
	print ("@@ " .. table.concat (parts, " "))
end

local function fail (message)
	error ("brineflux_session.lua: " .. message, 0)
end

local function copy_file (from, to)
	local input = io.open (from, "rb") or fail ("cannot read " .. from)
	local data = input:read ("a")
	input:close ()
	local output = io.open (to, "wb") or fail ("cannot write " .. to)
	output:write (data)
	output:close ()
end

-- Lets the engine run a few process cycles, so that what the script changed (parameter values
-- sent to the plug-in, latency updates) has reached the process thread. Nothing to wait for once
-- the engine is stopped: a bounce then delivers the changes with its first cycle.
local function settle ()
	if not AudioEngine:running () then return end
	if not ARDOUR.LuaAPI.wait_for_process_callback (4, 5000) then
		fail ("the engine ran no process cycle within 5 s")
	end
end

local function the_track ()
	local track = Session:route_by_name ("Take")
	if track:isnil () or track:to_track ():isnil () then fail ("the session has no track \"Take\"") end
	return track:to_track ()
end

local function open_session (dir, name)
	if not load_session (dir, name) then fail ("cannot load the session " .. dir .. " (" .. name .. ")") end
	if Session:nominal_sample_rate () ~= SAMPLE_RATE then
		fail ("the session runs at " .. Session:nominal_sample_rate () .. " Hz")
	end
end

local function bounce (track, endpoint, include_endpoint, frames, out_dir, label)
	local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), endpoint, include_endpoint, label)
	if region:isnil () then fail ("the bounce \"" .. label .. "\" made no region") end
	local audio = region:to_audioregion ()
	report ("bounce", label, audio:n_channels (), region:length ():samples ())
	for c = 0, audio:n_channels () - 1 do
		local path = region:source (c):to_filesource ():path ()
		if out_dir then copy_file (path, out_dir .. "/" .. label .. "-" .. c .. ".wav") end
		report ("source", label, c, path)
	end
	return region
end

local function set_tempo (bpm)
	local map = Temporal.TempoMap.fetch_writable ()
	map:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
	Temporal.TempoMap.update (map)
	report ("tempo", Temporal.TempoMap.read ():quarters_per_minute_at (Temporal.timepos_t (0)))
end

-- The plug-in's identity as Ardour's plug-in manager lists it.
local FORMATS = {
	vst3 = { type = ARDOUR.PluginType.VST3, id = "BRINEFLUX" },
	lv2 = { type = ARDOUR.PluginType.LV2, id = "urn:varno:brineflux" },
}

-- Ardour's automation types of a plug-in's controls: its parameters (VST3 parameters, LV2 control
-- ports) and its LV2 properties (patch:writable parameters, which is how JUCE's LV2 client
-- exposes the knobs).
local PLUGIN_PARAMETER = ARDOUR.AutomationType.PluginAutomation
local PLUGIN_PROPERTY = 8 -- ARDOUR::PluginPropertyAutomation, which the Lua bindings do not name

-- The plug-in's automatable controls by label, each with its range as Ardour describes it.
local function controls_of (proc)
	local automatable = proc:to_automatable ()
	local controls = {}
	for param in automatable:all_automatable_params ():iter () do
		if param:type () == PLUGIN_PARAMETER or param:type () == PLUGIN_PROPERTY then
			local control = automatable:automation_control (param, false)
			if not control:isnil () then
				-- The descriptor's label is the name the plug-in gives (an LV2 property's control is
				-- named after its URI).
				local label = control:desc ().label
				if label == "" then label = control:name () end
				controls[label] = { control = control, param = param, lower = control:lower (), upper = control:upper () }
			end
		end
	end
	return controls
end

local function set_control (controls, label, value)
	local c = controls[label] or fail ("the plug-in has no control \"" .. label .. "\"")
	c.control:set_value (value, PBD.GroupControlDisposition.NoGroup)
end

-- A control's value as the plug-in reports it. For a VST3 parameter that is the value Ardour reads
-- from the plug-in's edit controller (LuaAPI's parameter number is the VST3 parameter index);
-- an LV2 property's control holds the value Ardour last sent or the plug-in last sent back.
local function control_value (proc, c)
	if c.param:type () == PLUGIN_PARAMETER and proc:to_insert ():type () == ARDOUR.PluginType.VST3 then
		local value, refs = ARDOUR.LuaAPI.get_processor_param (proc, c.param:id (), true)
		if not refs[3] then fail ("cannot read parameter " .. c.param:id ()) end
		return value
	end
	return c.control:get_value ()
end

local KNOBS = { "Space", "Grit", "Drift", "Melt" }

-- Reports each knob as "<label> <percent>".
local function report_knobs (proc, key)
	local controls = controls_of (proc)
	for _, label in ipairs (KNOBS) do
		local c = controls[label] or fail ("the plug-in has no control \"" .. label .. "\"")
		report (key, label, string.format ("%.6f", 100 * (control_value (proc, c) - c.lower) / (c.upper - c.lower)))
	end
end

-- The latency Ardour reports for the plug-in's insert, and for the track's whole signal path.
local function report_latency (track, proc, key)
	report (key, "plugin", proc:to_insert ():signal_latency (), "route", track:signal_latency ())
end

local function find_plugin (track, format)
	local i = 0
	while true do
		local proc = track:nth_plugin (i)
		if proc:isnil () then return nil end
		local insert = proc:to_insert ()
		if not insert:isnil () and insert:type () == format.type then return proc end
		i = i + 1
	end
end

local function remove_plugins (track)
	while not track:nth_plugin (0):isnil () do
		local proc = track:nth_plugin (0)
		if track:remove_processor (proc, nil, true) ~= 0 then fail ("cannot remove " .. proc:name ()) end
	end
end

-- Inserts the plug-in at the top of the track's plug-ins and sets its four knobs (percent).
local function insert_plugin (track, format_name, knobs)
	local format = FORMATS[format_name]
	local proc = ARDOUR.LuaAPI.new_plugin (Session, format.id, format.type, "")
	if proc:isnil () then fail ("Ardour does not list the " .. format_name .. " plug-in " .. format.id) end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert the plug-in") end
	local plugin = proc:to_insert ():plugin (0)
	report ("plugin", format_name, plugin:name (), "|", plugin:maker ())

	local controls = controls_of (proc)
	for label, c in pairs (controls) do report ("control", c.param:type (), c.param:id (), c.lower, c.upper, label) end
	for i, label in ipairs (KNOBS) do
		local c = controls[label] or fail ("the plug-in has no control \"" .. label .. "\"")
		set_control (controls, label, c.lower + (c.upper - c.lower) * knobs[i] / 100)
	end
	settle ()
	report_knobs (proc, "knob")
	report_latency (track, proc, "latency")
	return proc, controls
end

-- The two ways to bypass the plug-in, each bounced: deactivating the processor (Ardour then
-- passes the audio through the insert), and the plug-in's own bypass control with the plug-in
-- active: the VST3's "Bypass" parameter at 1, or the LV2's "Enabled" port (lv2:enabled) at 0.
local function bypass_bounces (track, proc, controls, frames, out_dir, format_name)
	proc:deactivate ()
	settle ()
	report_latency (track, proc, "latency-deactivated")
	bounce (track, proc, true, frames, out_dir, format_name .. "-deactivated")
	proc:activate ()
	settle ()

	local label, value
	if controls["Bypass"] then
		label, value = "Bypass", controls["Bypass"].upper
	elseif controls["Enabled"] then
		label, value = "Enabled", controls["Enabled"].lower
	end
	if not label then
		report ("no-bypass-control")
		return
	end
	set_control (controls, label, value)
	settle ()
	report ("bypass-control", label, control_value (proc, controls[label]))
	report_latency (track, proc, "latency-bypass-control")
	bounce (track, proc, true, frames, out_dir, format_name .. "-bypass-control")
end

local function step_create (dir, name, frames)
	if not create_session (dir, name, SAMPLE_RATE) then fail ("cannot create the session " .. dir) end
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("cannot add the track") end
	local track = the_track ()
	-- Nothing on the track yet: the bounce reads silence and gives a region whose source files
	-- the driver will replace.
	local region = bounce (track, ARDOUR.LuaAPI.nil_proc (), false, frames, nil, "take")
	-- No fades: the region must reach the plug-in as the files hold it.
	local audio = region:to_audioregion ()
	audio:set_fade_in_active (false)
	audio:set_fade_out_active (false)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	report ("block-size", Session:get_block_size ())
	Session:save_state ("", false, false, false, false, false)
end

-- The VST3 as a session uses it: the engine runs throughout, and Ardour prepares the plug-in
-- afresh for each bounce (a bounce runs in blocks of its own size, and a VST3 is set up again
-- for a new block size), so each bounce starts from a clean plug-in.
local function step_render_vst3 (dir, name, frames, bpm, knobs, out_dir)
	open_session (dir, name)
	local track = the_track ()
	remove_plugins (track)
	set_tempo (bpm)
	local proc, controls = insert_plugin (track, "vst3", knobs)
	bounce (track, proc, true, frames, out_dir, "vst3-knobs")
	Session:save_state ("", false, false, false, false, false)
	report ("saved")
	bypass_bounces (track, proc, controls, frames, out_dir, "vst3")
end

local function step_reopen_vst3 (dir, name, frames, out_dir)
	open_session (dir, name)
	local track = the_track ()
	report ("tempo", Temporal.TempoMap.read ():quarters_per_minute_at (Temporal.timepos_t (0)))
	local proc = find_plugin (track, FORMATS.vst3) or fail ("the reopened session has no VST3 on the track")
	local plugin = proc:to_insert ():plugin (0)
	report ("plugin", "vst3", plugin:name (), "|", plugin:maker ())
	settle ()
	report ("active", proc:active () and 1 or 0)
	report_knobs (proc, "knob")
	report_latency (track, proc, "latency")
	bounce (track, proc, true, frames, out_dir, "vst3-reopened")
end

-- JUCE's LV2 client prepares the plug-in once, when Ardour instantiates it (LV2 activation does
-- not prepare it again), so the plug-in's state runs on from one bounce to the next. And JUCE's
-- client keeps a time:Position for one run only, while Ardour 7.3 sends one with every run only
-- when the transport rolls (as in a bounce): with the transport stopped it sends none unless
-- something changed, and the plug-in runs at its 120 BPM fallback. Between bounces the engine
-- would run such cycles for as long as the wall clock allows, so the engine is stopped first:
-- the plug-in then runs only in Ardour's one silent run at instantiation (which reads its latency
-- port, without a position) and in the bounces.
local function step_render_lv2 (dir, name, frames, first_bpm, bpm, knobs, out_dir)
	open_session (dir, name)
	local track = the_track ()
	remove_plugins (track)
	AudioEngine:stop (false)
	report ("engine-running", AudioEngine:running () and 1 or 0)
	set_tempo (first_bpm)
	local proc, controls = insert_plugin (track, "lv2", knobs)
	bounce (track, proc, true, frames, out_dir, "lv2-knobs")
	set_tempo (bpm)
	bounce (track, proc, true, frames, out_dir, "lv2-tempo-change")
	bounce (track, proc, true, frames, out_dir, "lv2-new-tempo")
	bypass_bounces (track, proc, controls, frames, out_dir, "lv2")
end

-- A factory preset (the LV2 preset bundle installed beside the plug-in) loaded by its name. The
-- preset reaches the plug-in as its own state, so Ardour's controls of the plug-in's properties do
-- not show its knobs (only values that Ardour sent itself, or that the plug-in's UI reports); the
-- knobs are read from the plug-in's state as Ardour saves it with the session.
local function step_preset_lv2 (dir, name, frames, bpm, label, out_dir)
	open_session (dir, name)
	local track = the_track ()
	remove_plugins (track)
	AudioEngine:stop (false)
	set_tempo (bpm)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, FORMATS.lv2.id, FORMATS.lv2.type, "")
	if proc:isnil () then fail ("Ardour does not list the lv2 plug-in " .. FORMATS.lv2.id) end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("cannot insert the plug-in") end
	local plugin = proc:to_insert ():plugin (0)
	report ("plugin", "lv2", plugin:name (), "|", plugin:maker ())

	local preset = plugin:preset_by_label (label)
	if not (preset and preset.valid) then fail ("Ardour lists no preset \"" .. label .. "\" for the plug-in") end
	report ("preset", preset.uri)
	if not plugin:load_preset (preset) then fail ("Ardour could not load the preset \"" .. label .. "\"") end
	bounce (track, proc, true, frames, out_dir, "lv2-preset")
	Session:save_state ("", false, false, false, false, false)
	report ("saved")
end

local mode = arg[1]
local function knobs_at (i)
	return { tonumber (arg[i]), tonumber (arg[i + 1]), tonumber (arg[i + 2]), tonumber (arg[i + 3]) }
end
if mode == "create" then
	step_create (arg[2], arg[3], tonumber (arg[4]))
elseif mode == "render-vst3" then
	step_render_vst3 (arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5]), knobs_at (6), arg[10])
elseif mode == "reopen-vst3" then
	step_reopen_vst3 (arg[2], arg[3], tonumber (arg[4]), arg[5])
elseif mode == "render-lv2" then
	step_render_lv2 (arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5]), tonumber (arg[6]), knobs_at (7), arg[11])
elseif mode == "preset-lv2" then
	step_preset_lv2 (arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5]), arg[6], arg[7])
else
	fail ("unknown step " .. tostring (mode))
end
report ("done")
