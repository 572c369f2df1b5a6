#pragma once

#include <functional>
#include <string>

#include "backend_sim.h"

namespace sim {

// Whether the front door writes the answer of `fault` itself.
bool isRawFault(Fault fault);

// The bytes of such an answer, piece after piece, without end: each call gives the next piece.
// The door stops calling once the client has gone or the server stops.
std::function<std::string()> rawAnswer(Fault fault);

}  // namespace sim
