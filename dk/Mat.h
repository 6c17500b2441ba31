#pragma once
// Dense row-major matrix of doubles; a plain value type.
#include <cstdint>
#include <vector>

namespace dk {

struct Mat {
  std::int32_t rows = 0;
  std::int32_t cols = 0;     // also the row stride
  std::vector<double> data;  // rows * cols elements, element (i, j) at data[i * cols + j]

  Mat() = default;
  Mat(std::int32_t r, std::int32_t c) : rows(r), cols(c), data(std::size_t(r > 0 && c > 0 ? r * c : 0), 0.0) {}

  double& operator()(std::int32_t i, std::int32_t j) {
    return data[std::size_t(i) * std::size_t(cols) + std::size_t(j)];
  }
  double operator()(std::int32_t i, std::int32_t j) const {
    return data[std::size_t(i) * std::size_t(cols) + std::size_t(j)];
  }
  double* row(std::int32_t i) { return data.data() + std::size_t(i) * std::size_t(cols); }
  double const* row(std::int32_t i) const { return data.data() + std::size_t(i) * std::size_t(cols); }
};

}  // namespace dk
