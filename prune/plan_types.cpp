#include "prune/plan_types.h"

#include <cmath>

namespace tillora::strategy {

double round_cents_even(double x) {
  const double scaled = x * 100.0;
  double r = std::round(scaled);  // halves away from zero
  if (std::fabs(r - scaled) == 0.5) r = 2.0 * std::round(scaled / 2.0);
  return r / 100.0;
}

}  // namespace tillora::strategy
