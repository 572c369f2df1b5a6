/*
 * Decodes .tflite bytes into a ModelDef, verifying offsets, vectors, strings and tables just
 * before they are followed. readModel checks length, identifier and schema version, then reads
 * operator codes, buffers and the first subgraph in that order, because tensors are checked
 * against the buffer count and operators against the code list and the tensor count. Damage is
 * recorded in the one VerifiedReader that all steps share, while indices out of range are written
 * straight to the caller's error text. The result holds copies, so the input bytes are not needed
 * afterwards.
 */
#include "runtime/model_reader.h"

#include <flatbuffers/flatbuffers.h>

#include <cstring>

namespace nnrt {

namespace {

namespace fb = flatbuffers;
namespace f = format;

// Verifies each piece of the flatbuffer as it is reached; the first failure sticks and every
// later access returns "absent", so the caller checks ok() once per step.
class VerifiedReader {
  using uoffset_t = fb::uoffset_t;

 public:
  // The bytes are not copied and have to outlive the reader and every pointer it returns.
  VerifiedReader(const uint8_t* data, size_t size) : buf_(data), verifier_(data, size, options()) {}

  // An empty message is the "no error" state, so fail() must be given a non-empty text.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Keeps the first reason, since later failures may only follow from it.
  void fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  // The file starts with the offset of the root table. VerifyOffset answers 0 for a bad offset, so
  // 0 can be taken as failure.
  const fb::Table* root() {
    uoffset_t o = verifier_.VerifyOffset(0);
    if (o == 0) {
      fail("the root offset points outside the file");
      return nullptr;
    }
    return table(buf_ + o, "model");
  }

  template <typename T>
  T scalar(const fb::Table* t, uint16_t slot, T fallback, const char* what) {
    // Accepting a null table lets calls be chained on the result of element() or subtable()
    // without a test in between.
    if (!t || !ok()) return fallback;
    // A field missing from the table passes this check, and GetField then gives the fallback; only
    // a field that is present but out of bounds fails.
    if (!t->VerifyField<T>(verifier_, slot, sizeof(T))) {
      fail(std::string("field ") + what + " lies outside the file");
      return fallback;
    }
    return t->GetField<T>(slot, fallback);
  }

  template <typename T>
  const fb::Vector<T>* vector(const fb::Table* t, uint16_t slot, const char* what) {
    // Null has two meanings that ok() tells apart: the vector is absent (still ok) or damaged (not
    // ok).
    if (!t || !ok()) return nullptr;
    // The offset is checked before GetPointer follows it, and only then can the length at its
    // target be checked.
    if (!t->VerifyOffset(verifier_, slot)) {
      fail(std::string("vector ") + what + " lies outside the file");
      return nullptr;
    }
    auto* v = t->GetPointer<const fb::Vector<T>*>(slot);
    // This covers the vector's own storage. For a vector of tables that is just the list of
    // offsets, and element() checks each target.
    if (v && !verifier_.VerifyVector(v)) {
      fail(std::string("vector ") + what + " lies outside the file");
      return nullptr;
    }
    return v;
  }

  std::string string(const fb::Table* t, uint16_t slot, const char* what) {
    if (!t || !ok()) return {};
    if (!t->VerifyOffset(verifier_, slot)) {
      fail(std::string("string ") + what + " lies outside the file");
      return {};
    }
    auto* s = t->GetPointer<const fb::String*>(slot);
    // An absent string reads as empty, without an error.
    if (!s) return {};
    if (!verifier_.VerifyString(s)) {
      fail(std::string("string ") + what + " lies outside the file");
      return {};
    }
    return s->str();
  }

  const fb::Table* subtable(const fb::Table* t, uint16_t slot, const char* what) {
    if (!t || !ok()) return nullptr;
    if (!t->VerifyOffset(verifier_, slot)) {
      fail(std::string("table ") + what + " lies outside the file");
      return nullptr;
    }
    // The target goes through table() before it is handed out, so its field directory has been
    // checked when a field is looked up.
    auto* p = t->GetPointer<const uint8_t*>(slot);
    return p ? table(p, what) : nullptr;
  }

  // Element i of a vector of tables; the vector itself has been verified.
  const fb::Table* element(const fb::Vector<fb::Offset<fb::Table>>* v, uoffset_t i, const char* what) {
    if (!v || !ok()) return nullptr;
    // The caller keeps `i` below the vector's size. An entry's offset counts from the entry
    // itself, hence `at + o` and not `buf_ + o`.
    const uint8_t* at = v->Data() + i * sizeof(uoffset_t);
    uoffset_t o = verifier_.VerifyOffset(static_cast<size_t>(at - buf_));
    if (o == 0) {
      fail(std::string("an entry of ") + what + " points outside the file");
      return nullptr;
    }
    return table(at + o, what);
  }

 private:
  static fb::Verifier::Options options() {
    fb::Verifier::Options o;
    o.max_depth = 16;
    // Several offsets may lead to the same table, so a small file could ask for a lot of work; the
    // count limits the tables visited. With the alignment check, misplaced fields are refused as
    // well.
    o.max_tables = 1000000;
    o.check_alignment = true;
    return o;
  }

  const fb::Table* table(const uint8_t* p, const char* what) {
    // This counts the table and goes one level deeper. EndTable below takes the level back;
    // without it, tables read side by side would use up the depth of 16.
    if (!verifier_.VerifyTableStart(p)) {
      fail(std::string("table ") + what + " is damaged");
      return nullptr;
    }
    verifier_.EndTable();  // the schema is not recursive; only the table count matters
    return reinterpret_cast<const fb::Table*>(p);
  }

  // Start of the file, not owned; element() needs it to turn an address into a position.
  const uint8_t* buf_;
  fb::Verifier verifier_;
  std::string error_;
};

using TableVector = fb::Vector<fb::Offset<fb::Table>>;

// An absent vector gives an empty result, the same as a vector of length 0.
std::vector<int32_t> toInts(const fb::Vector<int32_t>* v) {
  std::vector<int32_t> out;
  if (!v) return out;
  out.reserve(v->size());
  for (fb::uoffset_t i = 0; i < v->size(); ++i) out.push_back(v->Get(i));
  return out;
}

// Which options table each operator we read options of carries.
uint8_t expectedOptionsType(int32_t code) {
  // The default also stands for operators whose options are not read at all. PAD is one: its table
  // is passed over whatever its tag says.
  switch (code) {
    case f::kConv2D: return f::kConv2DOptions;
    case f::kDepthwiseConv2D: return f::kDepthwiseConv2DOptions;
    case f::kAveragePool2D:
    case f::kMaxPool2D: return f::kPool2DOptions;
    case f::kFullyConnected: return f::kFullyConnectedOptions;
    case f::kSoftmax: return f::kSoftmaxOptions;
    case f::kConcatenation: return f::kConcatenationOptions;
    case f::kAdd: return f::kAddOptions;
    case f::kMul: return f::kMulOptions;
    case f::kResizeBilinear: return f::kResizeBilinearOptions;
    case f::kReshape: return f::kReshapeOptions;
    case f::kMean: return f::kReducerOptions;
    default: return f::kNoOptions;
  }
}

// The values already in `p` serve as fallbacks, so a field missing from the file keeps the default
// of OpParams. `o` must be the table kind that belongs to `code`, because a slot number has a
// meaning only within its own kind; readSubgraph compares the tag first.
void readOptions(VerifiedReader& r, const fb::Table* o, int32_t code, OpParams* p) {
  switch (code) {
    case f::kConv2D: {
      namespace s = f::conv2d_options;
      p->padding = r.scalar<int8_t>(o, s::kPadding, p->padding, "padding");
      p->strideW = r.scalar<int32_t>(o, s::kStrideW, p->strideW, "stride_w");
      p->strideH = r.scalar<int32_t>(o, s::kStrideH, p->strideH, "stride_h");
      p->activation = r.scalar<int8_t>(o, s::kActivation, p->activation, "activation");
      p->dilationW = r.scalar<int32_t>(o, s::kDilationW, p->dilationW, "dilation_w");
      p->dilationH = r.scalar<int32_t>(o, s::kDilationH, p->dilationH, "dilation_h");
      break;
    }
    case f::kDepthwiseConv2D: {
      namespace s = f::depthwise_options;
      p->padding = r.scalar<int8_t>(o, s::kPadding, p->padding, "padding");
      p->strideW = r.scalar<int32_t>(o, s::kStrideW, p->strideW, "stride_w");
      p->strideH = r.scalar<int32_t>(o, s::kStrideH, p->strideH, "stride_h");
      p->depthMultiplier = r.scalar<int32_t>(o, s::kDepthMultiplier, p->depthMultiplier, "depth_multiplier");
      p->activation = r.scalar<int8_t>(o, s::kActivation, p->activation, "activation");
      p->dilationW = r.scalar<int32_t>(o, s::kDilationW, p->dilationW, "dilation_w");
      p->dilationH = r.scalar<int32_t>(o, s::kDilationH, p->dilationH, "dilation_h");
      break;
    }
    case f::kAveragePool2D:
    case f::kMaxPool2D: {
      namespace s = f::pool_options;
      p->padding = r.scalar<int8_t>(o, s::kPadding, p->padding, "padding");
      p->strideW = r.scalar<int32_t>(o, s::kStrideW, p->strideW, "stride_w");
      p->strideH = r.scalar<int32_t>(o, s::kStrideH, p->strideH, "stride_h");
      p->filterW = r.scalar<int32_t>(o, s::kFilterW, p->filterW, "filter_width");
      p->filterH = r.scalar<int32_t>(o, s::kFilterH, p->filterH, "filter_height");
      p->activation = r.scalar<int8_t>(o, s::kActivation, p->activation, "activation");
      break;
    }
    case f::kFullyConnected: {
      namespace s = f::fully_connected_options;
      p->activation = r.scalar<int8_t>(o, s::kActivation, p->activation, "activation");
      // Weights in another layout would be read in the wrong order, so the reader is put into its
      // failed state, which ends the operator loop.
      if (r.scalar<int8_t>(o, s::kWeightsFormat, 0, "weights_format") != 0)
        r.fail("FULLY_CONNECTED with shuffled weights is not supported");
      p->keepNumDims = r.scalar<uint8_t>(o, s::kKeepNumDims, 0, "keep_num_dims") != 0;
      break;
    }
    case f::kSoftmax: p->beta = r.scalar<float>(o, f::softmax_options::kBeta, p->beta, "beta"); break;
    case f::kConcatenation:
      p->axis = r.scalar<int32_t>(o, f::concatenation_options::kAxis, p->axis, "axis");
      p->activation = r.scalar<int8_t>(o, f::concatenation_options::kActivation, p->activation, "activation");
      break;
    case f::kAdd: p->activation = r.scalar<int8_t>(o, f::add_options::kActivation, p->activation, "activation"); break;
    case f::kMul: p->activation = r.scalar<int8_t>(o, f::mul_options::kActivation, p->activation, "activation"); break;
    case f::kResizeBilinear:
      p->alignCorners = r.scalar<uint8_t>(o, f::resize_bilinear_options::kAlignCorners, 0, "align_corners") != 0;
      p->halfPixelCenters =
          r.scalar<uint8_t>(o, f::resize_bilinear_options::kHalfPixelCenters, 0, "half_pixel_centers") != 0;
      break;
    case f::kReshape: p->newShape = toInts(r.vector<int32_t>(o, f::reshape_options::kNewShape, "new_shape")); break;
    case f::kMean: p->keepDims = r.scalar<uint8_t>(o, f::reducer_options::kKeepDims, 0, "keep_dims") != 0; break;
    default: break;
  }
}

// One entry of the file's code list; operators name their code by position in it.
struct OpCode {
  int32_t builtin = 0;
  std::string custom;
};

// A model without a code list passes here with `codes` empty. If it has operators, the first one
// is refused when its index is checked.
bool readOperatorCodes(VerifiedReader& r, const fb::Table* model, std::vector<OpCode>* codes) {
  auto* v = r.vector<fb::Offset<fb::Table>>(model, f::model::kOperatorCodes, "operator_codes");
  if (!r.ok()) return false;
  if (!v) return true;
  for (fb::uoffset_t i = 0; i < v->size() && r.ok(); ++i) {
    const fb::Table* t = r.element(v, i, "operator_codes");
    OpCode c;
    // A missing field reads as 0, so the maximum picks the one that was filled: 3 and nothing give
    // 3, 127 and 130 give 130.
    int32_t deprecated = r.scalar<int8_t>(t, f::operator_code::kDeprecatedBuiltinCode, 0, "deprecated_builtin_code");
    int32_t builtin = r.scalar<int32_t>(t, f::operator_code::kBuiltinCode, 0, "builtin_code");
    // Old files only fill the 8-bit code; new ones keep it at a placeholder below the real code.
    c.builtin = std::max(deprecated, builtin);
    c.custom = r.string(t, f::operator_code::kCustomCode, "custom_code");
    codes->push_back(std::move(c));
  }
  return r.ok();
}

bool readBuffers(VerifiedReader& r, const fb::Table* model, ModelDef* out) {
  auto* v = r.vector<fb::Offset<fb::Table>>(model, f::model::kBuffers, "buffers");
  if (!r.ok()) return false;
  if (!v) return true;
  // The entries are sized up front so that buffer i keeps its index even when it has no data. The
  // count cannot be out of proportion to the file, since the verified vector holds an offset for
  // each entry.
  out->buffers.resize(v->size());
  for (fb::uoffset_t i = 0; i < v->size() && r.ok(); ++i) {
    const fb::Table* t = r.element(v, i, "buffers");
    // An absent field reads as 0. A larger offset or size than 1 is taken to mean data stored
    // elsewhere in the file, which is refused and not mistaken for an empty buffer.
    if (r.scalar<uint64_t>(t, f::buffer::kOffset, 0, "buffer offset") > 1 ||
        r.scalar<uint64_t>(t, f::buffer::kSize, 0, "buffer size") > 1) {
      r.fail("buffer " + std::to_string(i) + " keeps its data outside the flatbuffer, which is not supported");
      return false;
    }
    auto* data = r.vector<uint8_t>(t, f::buffer::kData, "buffer data");
    // Buffers with no data or with a length of 0 both stay empty.
    if (data && data->size() > 0) out->buffers[i].assign(data->Data(), data->Data() + data->size());
  }
  return r.ok();
}

// Accepts indices from 0 to count - 1: with 4 tensors, 3 passes and 4 is refused. -1 passes only
// where an optional entry may be left out, which is the case for operator inputs alone. `what`
// opens the message.
bool checkIndices(const std::vector<int32_t>& indices, size_t count, bool optionalAllowed, const std::string& what,
                  std::string* error) {
  for (int32_t i : indices) {
    if (i == -1 && optionalAllowed) continue;
    if (i < 0 || static_cast<size_t>(i) >= count) {
      *error = what + " refers to tensor " + std::to_string(i) + ", but the model has " + std::to_string(count);
      return false;
    }
  }
  return true;
}

bool readSubgraph(VerifiedReader& r, const fb::Table* sg, const std::vector<OpCode>& codes, ModelDef* out,
                  std::string* error) {
  auto* tensors = r.vector<fb::Offset<fb::Table>>(sg, f::subgraph::kTensors, "tensors");
  // The test of `tensors` makes an absent vector behave like an empty one.
  for (fb::uoffset_t i = 0; tensors && i < tensors->size() && r.ok(); ++i) {
    const fb::Table* t = r.element(tensors, i, "tensors");
    TensorDef td;
    td.shape = toInts(r.vector<int32_t>(t, f::tensor::kShape, "shape"));
    td.type = r.scalar<int8_t>(t, f::tensor::kType, f::kFloat32, "type");
    td.buffer = r.scalar<uint32_t>(t, f::tensor::kBuffer, 0, "buffer");
    td.name = r.string(t, f::tensor::kName, "tensor name");
    // Needs the buffers to be read already. Index 0 is accepted even in a file without buffers,
    // because it means "no data". After a failed read the index is only a fallback, so the check
    // is skipped then.
    if (r.ok() && td.buffer >= out->buffers.size() && !(td.buffer == 0 && out->buffers.empty())) {
      *error = "tensor " + std::to_string(i) + " refers to buffer " + std::to_string(td.buffer) + ", but the model has " +
               std::to_string(out->buffers.size());
      return false;
    }
    out->tensors.push_back(std::move(td));
  }
  out->inputs = toInts(r.vector<int32_t>(sg, f::subgraph::kInputs, "subgraph inputs"));
  out->outputs = toInts(r.vector<int32_t>(sg, f::subgraph::kOutputs, "subgraph outputs"));
  // Checked before the indices, so that damage is not reported as a wrong index. This also stops
  // after a tensor that was only partly read.
  if (!r.ok()) return false;
  const size_t tensorCount = out->tensors.size();
  if (!checkIndices(out->inputs, tensorCount, false, "a model input", error) ||
      !checkIndices(out->outputs, tensorCount, false, "a model output", error))
    return false;

  auto* ops = r.vector<fb::Offset<fb::Table>>(sg, f::subgraph::kOperators, "operators");
  for (fb::uoffset_t i = 0; ops && i < ops->size() && r.ok(); ++i) {
    const fb::Table* t = r.element(ops, i, "operators");
    OperatorDef od;
    uint32_t codeIndex = r.scalar<uint32_t>(t, f::op::kOpcodeIndex, 0, "opcode_index");
    // A failed read leaves index 0, which with an empty code list would be reported as a bad
    // operator code instead of damage.
    if (!r.ok()) return false;
    if (codeIndex >= codes.size()) {
      *error = "operator " + std::to_string(i) + " has operator code " + std::to_string(codeIndex) +
               ", but the model has " + std::to_string(codes.size());
      return false;
    }
    // The code is copied into the operator, so a ModelDef needs no code list of its own.
    od.builtinCode = codes[codeIndex].builtin;
    od.customCode = codes[codeIndex].custom;
    od.inputs = toInts(r.vector<int32_t>(t, f::op::kInputs, "operator inputs"));
    od.outputs = toInts(r.vector<int32_t>(t, f::op::kOutputs, "operator outputs"));
    if (!r.ok()) return false;
    const std::string what = "operator " + std::to_string(i) + " (" + f::builtinOpName(od.builtinCode) + ")";
    if (!checkIndices(od.inputs, tensorCount, true, what, error) ||
        !checkIndices(od.outputs, tensorCount, false, what, error))
      return false;
    const uint8_t expected = expectedOptionsType(od.builtinCode);
    if (expected != f::kNoOptions) {
      // The tag says which kind of table the options are. It is compared before any field is read,
      // since the slots of one kind would give unrelated values in another.
      const uint8_t tag = r.scalar<uint8_t>(t, f::op::kBuiltinOptionsType, 0, "builtin_options_type");
      const fb::Table* options = r.subtable(t, f::op::kBuiltinOptions, "builtin_options");
      if (!r.ok()) return false;
      if (options && tag != expected) {
        *error = what + " carries options of another operator (kind " + std::to_string(tag) + ")";
        return false;
      }
      // Without an options table the operator keeps the defaults of OpParams, and whether those
      // make sense is left to the graph.
      if (options) readOptions(r, options, od.builtinCode, &od.params);
    }
    out->operators.push_back(std::move(od));
  }
  return r.ok();
}

}  // namespace

// `error` may be null; the scratch string then takes the messages, so the code below can write to
// it freely. `model` is reset first and may be partly filled when the result is false, so use it
// only after true.
bool readModel(const uint8_t* data, size_t size, ModelDef* model, std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  *model = ModelDef{};
  error->clear();
  // The identifier check below reads bytes 4 to 7 without knowing the length, so short input has
  // to be turned away first.
  if (!data || size < 16) {
    *error = "the model file is empty or too short (" + std::to_string(size) + " bytes)";
    return false;
  }
  // The library's own limit for a buffer, tested before the verifier is given the size.
  if (size >= FLATBUFFERS_MAX_BUFFER_SIZE) {
    *error = "the model file is too large";
    return false;
  }
  if (!fb::BufferHasIdentifier(data, f::kFileIdentifier)) {
    *error = "not a .tflite model (file identifier is not TFL3)";
    return false;
  }
  VerifiedReader r(data, size);
  const fb::Table* root = r.root();
  const uint32_t version = r.scalar<uint32_t>(root, f::model::kVersion, 0, "version");
  // On damage the version is only the fallback 0, so ok() is asked first to keep the real reason.
  if (r.ok() && version != f::kSchemaVersion) {
    *error = "model schema version " + std::to_string(version) + " is not supported (expected 3)";
    return false;
  }
  model->description = r.string(root, f::model::kDescription, "description");
  // Metadata is not used, but it is part of the file and must be sound too.
  auto* metadata = r.vector<fb::Offset<fb::Table>>(root, f::model::kMetadata, "metadata");
  // The names are read just for the checks this involves, and the results are dropped.
  for (fb::uoffset_t i = 0; metadata && i < metadata->size() && r.ok(); ++i)
    r.string(r.element(metadata, i, "metadata"), f::metadata::kName, "metadata name");
  // Called for its check alone, like the names above.
  r.vector<int32_t>(root, f::model::kMetadataBuffer, "metadata_buffer");

  std::vector<OpCode> codes;
  // The return values can be ignored here, because a failure in either step stays in `r` and is
  // seen by the tests that follow.
  if (r.ok()) readOperatorCodes(r, root, &codes);
  if (r.ok()) readBuffers(r, root, model);
  auto* subgraphs = r.vector<fb::Offset<fb::Table>>(root, f::model::kSubgraphs, "subgraphs");
  // After an earlier failure `subgraphs` is null too, so ok() keeps damage from being reported as
  // a missing subgraph.
  if (r.ok() && (!subgraphs || subgraphs->size() == 0)) {
    *error = "the model has no subgraph";
    return false;
  }
  if (r.ok()) {
    // Only the first subgraph is run; the others (control flow bodies) are not supported anyway.
    const fb::Table* main = r.element(subgraphs, 0, "subgraphs");
    if (r.ok() && !readSubgraph(r, main, codes, model, error)) {
      // readSubgraph fills `error` itself for wrong indices and options. When it stopped because
      // of the reader, the text is still empty and the reader's reason is used as it is.
      if (error->empty()) *error = r.error();
      return false;
    }
  }
  // Reached with a failure when the damage was found before readSubgraph ran, including in the
  // subgraph's own table.
  if (!r.ok()) {
    *error = "damaged model file: " + r.error();
    return false;
  }
  return true;
}

}  // namespace nnrt
