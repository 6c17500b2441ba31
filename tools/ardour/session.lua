-- Builds the session that export-compare.sh exports: run by ardour7-lua, headless, on Ardour's dummy backend.
-- Usage: ardour7-lua session.lua SESSION_DIR SECONDS LV2_URI VST3_NAME INDEX=VALUE ...
-- Three mono tracks record the same input at once (the backend's "Sine Sweep Swell" generator), so their
-- regions hold the same samples: "dry" keeps it as it is, "lv2" and "vst3" play it through one face each, with
-- the parameters INDEX=VALUE set by index (as the faces number them). One snapshot per track solos it.
local dir, seconds, lv2_uri, vst3_name = arg[1], tonumber(arg[2]), arg[3], arg[4]
local settings = {}
for i = 5, #arg do
	local index, value = arg[i]:match("^(%d+)=([-%d.]+)$")
	assert(index, "not INDEX=VALUE: " .. arg[i])
	settings[#settings + 1] = {tonumber(index), tonumber(value)}
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "Ardour's dummy backend is missing")
backend:set_device_name("Sine Sweep Swell")
backend:set_sample_rate(48000)
local s = create_session(dir, "r318", 48000)
assert(s, "could not create the session in " .. dir)

local tracks = {}
for _, name in ipairs({"dry", "lv2", "vst3"}) do
	-- Inputs not connected by Ardour (which gives each new track the next capture port, whose generator starts
	-- elsewhere, and does so in the background): all from the first capture port.
	tracks[name] = s:new_audio_track(1, 1, nil, 1, name, -1, ARDOUR.TrackMode.Normal, false):front()
	local input = tracks[name]:input():audio(0)
	assert(input:connect("system:capture_1") == 0, "could not connect track " .. name .. " to system:capture_1")
	tracks[name]:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end

-- The faces go in before the recording, so that they have run a while before the export, as in a real session.
local function insert(track, plugin, what)
	assert(not plugin:isnil(), "Ardour did not find the " .. what .. " face")
	assert(track:add_processor_by_index(plugin, 0, nil, true), "could not insert the " .. what .. " face")
	for _, p in ipairs(settings) do ARDOUR.LuaAPI.set_processor_param(plugin, p[1], p[2]) end
end
insert(tracks.lv2, ARDOUR.LuaAPI.new_plugin(s, lv2_uri, ARDOUR.PluginType.LV2, ""), "LV2")
insert(tracks.vst3, ARDOUR.LuaAPI.new_plugin(s, vst3_name, ARDOUR.PluginType.VST3, ""), "VST3")

s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1e6))
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
for name, track in pairs(tracks) do
	-- From here on the tracks play what they recorded, and nothing of the live input.
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	track:input():audio(0):disconnect_all()
	track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
	assert(track:playlist():region_list():size() == 1, "track " .. name .. " recorded nothing")
end

for _, name in ipairs({"dry", "lv2", "vst3"}) do
	for _, other in pairs(tracks) do
		other:solo_control():set_value(other == tracks[name] and 1 or 0, PBD.GroupControlDisposition.NoGroup)
	end
	ARDOUR.LuaAPI.usleep(500000)  -- solo changes take effect in the process callback
	s:save_state(name, false, false, false, false, false)
end
close_session()
