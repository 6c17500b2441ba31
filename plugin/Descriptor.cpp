// The static plug-in descriptor that the factory hands out and every instance points to.
#include "plugin/Extensions.h"
#include "plugin/Version.h"

namespace r318 {

const char PLUGIN_ID[] = "com.wrenfield.sorvane-r318-212ii";

namespace {

const char* FEATURES[] = {"audio-effect", "distortion", "stereo", nullptr};

}  // namespace

const clap_plugin_descriptor_t DESC = {
    {1, 2, 2},
    PLUGIN_ID,
    "Sorvane R318-212II Guitar Amp",
    "Wrenfield",
    "",
    "",
    "",
    PLUGIN_VERSION,
    "Solid-state guitar amp after the 1979 service manual: two channels (clean A, B with diode clipper and FET "
    "stage), pull Fat/Bright, parametric EQ, spring reverb (circuit and spring tank as a nonlinear physical "
    "model), 100 W power amp; no speaker",
    FEATURES,
};

}  // namespace r318
