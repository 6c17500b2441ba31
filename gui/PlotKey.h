#pragma once
// The text key of the parameters the response curves depend on: every value except power amp, instrument
// level and output level.
#include <functional>
#include <string>

namespace r318gui {

std::string plotKeyOf(const std::function<double(int)>& getParam);

}  // namespace r318gui
