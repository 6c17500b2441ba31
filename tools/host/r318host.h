#pragma once
// The CLAP test host in one include: Module (dlopen + entry), Host (recording host services),
// Instance (plug-in calls), InputEvents/OutputEvents, OStream/IStream, AudioBuffer.
#include "tools/host/Buffers.h"
#include "tools/host/Events.h"
#include "tools/host/Host.h"
#include "tools/host/Instance.h"
#include "tools/host/Module.h"
#include "tools/host/Streams.h"
