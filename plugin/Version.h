#pragma once
// The product's version as hosts and the editor show it.
namespace r318 {
inline constexpr char PLUGIN_VERSION[] = "1.16";
}
