#include "dk/Net.h"

namespace dk {

std::int32_t Net::n(std::string_view name) {
  if (name == "0") return 0;
  auto const it = names.find(name);
  if (it != names.end()) return it->second;
  ++count;
  names.emplace(std::string(name), count);
  return count;
}

void Net::r(std::string_view a, std::string_view b, double ohms) {
  std::int32_t const na = n(a);
  std::int32_t const nb = n(b);
  // The floor keeps the nodal matrix finite; a NaN fails the comparison and is stored unchanged.
  res.push_back({na, nb, ohms < R_MIN ? R_MIN : ohms});
}

void Net::c(std::string_view a, std::string_view b, double farads) {
  std::int32_t const na = n(a);
  std::int32_t const nb = n(b);
  caps.push_back({na, nb, farads});
}

std::int32_t Net::port(std::string_view a, std::string_view b) {
  std::int32_t const na = n(a);
  std::int32_t const nb = n(b);
  ports.push_back({na, nb});
  return std::int32_t(ports.size()) - 1;
}

void Net::out(std::string_view a, std::string_view b) {
  std::int32_t const na = n(a);
  std::int32_t const nb = n(b);
  outs.push_back({na, nb});
}

void Net::coupled(std::vector<std::pair<std::string, std::string>> const& windings, Mat const& L) {
  Cpl g;
  g.windings.reserve(windings.size());
  for (auto const& [a, b] : windings) {
    std::int32_t const na = n(a);
    std::int32_t const nb = n(b);
    g.windings.emplace_back(na, nb);
  }
  g.L = L;
  cpls.push_back(std::move(g));
}

}  // namespace dk
