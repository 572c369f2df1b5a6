#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/model_def.h"

namespace nnrt {

// Reads a .tflite flatbuffer held in memory. Every table, vector and string is verified before it
// is read, and indices into the model's own lists (buffers, operator codes, tensors) are checked,
// so hostile bytes give false and a reason, never a read outside `data`.
bool readModel(const uint8_t* data, size_t size, ModelDef* model, std::string* error);

}  // namespace nnrt
