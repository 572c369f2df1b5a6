/*
 * Turns the numeric codes of operators, tensor types and activations into names for messages, by
 * using the code as an index into a constant table. Each lookup checks the range first, so a code
 * outside its table yields a fixed text instead of a read past the array.
 */
#include "runtime/tflite_format.h"

#include <array>
#include <cstddef>

namespace nnrt::format {

namespace {
// Builtin operator names in code order, for error messages.
constexpr std::array<const char*, 127> kOpNames = {
    "ADD", "AVERAGE_POOL_2D", "CONCATENATION", "CONV_2D", "DEPTHWISE_CONV_2D", "DEPTH_TO_SPACE", "DEQUANTIZE",
    "EMBEDDING_LOOKUP", "FLOOR", "FULLY_CONNECTED", "HASHTABLE_LOOKUP", "L2_NORMALIZATION", "L2_POOL_2D",
    "LOCAL_RESPONSE_NORMALIZATION", "LOGISTIC", "LSH_PROJECTION", "LSTM", "MAX_POOL_2D", "MUL", "RELU",
    "RELU_N1_TO_1", "RELU6", "RESHAPE", "RESIZE_BILINEAR", "RNN", "SOFTMAX", "SPACE_TO_DEPTH", "SVDF", "TANH",
    "CONCAT_EMBEDDINGS", "SKIP_GRAM", "CALL", "CUSTOM", "EMBEDDING_LOOKUP_SPARSE", "PAD",
    "UNIDIRECTIONAL_SEQUENCE_RNN", "GATHER", "BATCH_TO_SPACE_ND", "SPACE_TO_BATCH_ND", "TRANSPOSE", "MEAN", "SUB",
    "DIV", "SQUEEZE", "UNIDIRECTIONAL_SEQUENCE_LSTM", "STRIDED_SLICE", "BIDIRECTIONAL_SEQUENCE_RNN", "EXP",
    "TOPK_V2", "SPLIT", "LOG_SOFTMAX", "DELEGATE", "BIDIRECTIONAL_SEQUENCE_LSTM", "CAST", "PRELU", "MAXIMUM",
    "ARG_MAX", "MINIMUM", "LESS", "NEG", "PADV2", "GREATER", "GREATER_EQUAL", "LESS_EQUAL", "SELECT", "SLICE",
    "SIN", "TRANSPOSE_CONV", "SPARSE_TO_DENSE", "TILE", "EXPAND_DIMS", "EQUAL", "NOT_EQUAL", "LOG", "SUM", "SQRT",
    "RSQRT", "SHAPE", "POW", "ARG_MIN", "FAKE_QUANT", "REDUCE_PROD", "REDUCE_MAX", "PACK", "LOGICAL_OR",
    "ONE_HOT", "LOGICAL_AND", "LOGICAL_NOT", "UNPACK", "REDUCE_MIN", "FLOOR_DIV", "REDUCE_ANY", "SQUARE",
    "ZEROS_LIKE", "FILL", "FLOOR_MOD", "RANGE", "RESIZE_NEAREST_NEIGHBOR", "LEAKY_RELU", "SQUARED_DIFFERENCE",
    "MIRROR_PAD", "ABS", "SPLIT_V", "UNIQUE", "CEIL", "REVERSE_V2", "ADD_N", "GATHER_ND", "COS", "WHERE", "RANK",
    "ELU", "REVERSE_SEQUENCE", "MATRIX_DIAG", "QUANTIZE", "MATRIX_SET_DIAG", "ROUND", "HARD_SWISH", "IF", "WHILE",
    "NON_MAX_SUPPRESSION_V4", "NON_MAX_SUPPRESSION_V5", "SCATTER_ND", "SELECT_V2", "DENSIFY", "SEGMENT_SUM",
    "BATCH_MATMUL"};

// The position is the code, as in TensorTypeCode: 0 is FLOAT32, 9 is INT8. A new name goes at the
// end together with a larger array size; a size larger than the list would leave null entries.
constexpr std::array<const char*, 11> kTypeNames = {"FLOAT32", "FLOAT16", "INT32",     "UINT8", "INT64",  "STRING",
                                                    "BOOL",    "INT16",   "COMPLEX64", "INT8",  "FLOAT64"};

constexpr std::array<const char*, 6> kActivationNames = {"NONE", "RELU", "RELU_N1_TO_1", "RELU6", "TANH", "SIGN_BIT"};
}  // namespace

const char* builtinOpName(int32_t code) {
  // Negative codes are refused before the cast, which would turn -1 into a huge index. Code 117
  // gives HARD_SWISH; 127 is one past the end and falls through.
  if (code >= 0 && code < static_cast<int32_t>(kOpNames.size())) return kOpNames[static_cast<size_t>(code)];
  return "unknown builtin operator";
}

const char* tensorTypeName(int8_t code) {
  // The size, 11, is compared as int8_t, which holds table sizes up to 127.
  if (code >= 0 && code < static_cast<int8_t>(kTypeNames.size())) return kTypeNames[static_cast<size_t>(code)];
  return "unknown tensor type";
}

// The result is a string literal, as in the other two lookups, so the caller must not free it.
const char* activationName(int8_t code) {
  if (code >= 0 && code < static_cast<int8_t>(kActivationNames.size()))
    return kActivationNames[static_cast<size_t>(code)];
  return "unknown activation";
}

}  // namespace nnrt::format
