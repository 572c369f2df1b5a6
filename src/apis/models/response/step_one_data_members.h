#pragma once

#include <QString>
#include <array>
#include <utility>

// The texts that the register answer's and the step-one confirmation's data records share, in order.
template <class D>
constexpr std::array<std::pair<const char*, QString D::*>, 7> stepOneDataTexts() {
  return {{{"jwt", &D::jwt},
           {"sessionToConfirmed", &D::sessionToConfirmed},
           {"phoneInput", &D::phoneInput},
           {"phoneDB", &D::phoneDB},
           {"phoneT24", &D::phoneT24},
           {"lastStep", &D::lastStep},
           {"type", &D::type}}};
}
