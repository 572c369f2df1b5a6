/*
 * Runs a model as a list of steps, where a step is an XNNPACK runtime over consecutive operators,
 * a hand kernel, or a pass that drives several hand kernels over bands of rows. Loading parses the
 * model into a graph, groups its operators into steps, decides which tensors travel as channel
 * planes, assigns buffers and only then builds the engine runtimes, since these take the final
 * buffer addresses. The caller then allocates tensors, fills the inputs, invokes and copies the
 * outputs. Steps exchange data only through the per-tensor pointers in data_, or through rings
 * inside a pass. Runs write these shared buffers, so one interpreter cannot serve two runs at
 * once.
 */
#include <pthreadpool.h>
#include <xnnpack.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/direct_conv.h"
#include "runtime/graph.h"
#include "runtime/hand_kernel_support.h"
#include "runtime/hand_kernels.h"
#include "runtime/interpreter.h"
#include "runtime/model_reader.h"
#include "runtime/residual_block.h"
#include "runtime/simd_kernels.h"
#include "runtime/xnn_lowering.h"

namespace nnrt {

namespace {

// Starts XNNPACK once per process, however many interpreters are created. The status is kept, so
// after a failed start each later call reports the same failure without trying again. The error
// pointer must not be null here; create sees to that.
bool initializeEngine(std::string* error) {
  static std::once_flag once;
  static xnn_status status = xnn_status_uninitialized;
  std::call_once(once, [] { status = xnn_initialize(nullptr); });
  if (status != xnn_status_success) {
    *error = "the inference engine cannot start on this processor (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

// Hand steps on planes run as one pass over bands of rows (row_bands.h): a convolution or block
// first, reading its whole input, then blocks, each reading the rows of a ring the step before
// writes; the last writes its whole output.
struct PassStage {
  // Index into the interpreter's convolutions or its residual blocks; one of the two is set, the
  // other stays -1.
  int conv = -1, block = -1;
};

// Built by fuseSteps, except for the two picture sizes, which planSteps fills in once the buffers
// are laid out.
struct Pass {
  std::vector<PassStage> stages;
  std::vector<StageRows> rows;
  size_t band = 0;
  // rings[k] carries rows from stage k - 1 to stage k, so rings[0] stays empty. The kernels hold
  // raw pointers into these vectors, so they must not be resized after planning.
  std::vector<std::vector<float>> rings;
  std::vector<size_t> done;  // rows of each stage, while a picture runs
  int input = -1, output = -1;
  size_t batch = 0, inPicture = 0, outPicture = 0;  // floats of one picture of the input and the output
};

// One step of a run: an engine runtime over consecutive operators, or one operator done by hand.
struct Step {
  // Owned by the interpreter and deleted in its destructor; null for hand steps. Steps are copied
  // and moved only while this is still null, so no handle has two owners.
  xnn_runtime_t runtime = nullptr;
  std::vector<xnn_external_value> externals;
  // First graph node of a step done by hand, also for blocks, convolutions and passes that cover
  // several nodes; -1 marks an engine step.
  int handNode = -1;
  int block = -1;                       // index into the interpreter's residual blocks
  int conv = -1;                        // index into its direct convolutions
  int pass = -1;                        // index into its passes over bands of rows
  std::vector<const float*> handInputs;  // fixed when planning, so that runs do not allocate
};

// Call load first, then allocateTensors, then invoke as often as needed. Blocks, convolutions and
// passes are referred to by index, because their vectors grow while the steps are planned.
class XnnInterpreter final : public Interpreter {
 public:
  // The runtimes were created with the thread pool, so they go before it. A load that failed
  // halfway is handled too: runtimes not yet built and a pool not created are null.
  ~XnnInterpreter() override {
    for (Step& s : steps_)
      if (s.runtime) xnn_delete_runtime(s.runtime);
    if (pool_) pthreadpool_destroy(pool_);
  }

  bool load(std::vector<uint8_t> bytes, const InterpreterOptions& options, std::string* error) {
    // The parser must read the member from here on, as the parameter is empty after the move.
    bytes_ = std::move(bytes);
    ModelDef model;
    if (!readModel(bytes_.data(), bytes_.size(), &model, error) || !buildGraph(model, &graph_, error)) return false;
    if (!initializeEngine(error)) return false;
    // Without a pool the engine runs on the calling thread. The pool and the three options below
    // must be set before planSteps, which already uses them.
    if (options.numThreads > 1) pool_ = pthreadpool_create(static_cast<size_t>(options.numThreads));
    profile_ = options.profileSteps;
    fuse_ = options.fuseSteps;
    // Zero means that the caller gave no size, so the second-level cache of the machine is used.
    cacheBytes_ = options.cacheBytes ? options.cacheBytes : levelTwoCacheBytes();
    return planSteps(error);
  }

  // Hands the buffers to the engine runtimes; the memory itself was reserved while planning. A
  // second call does nothing. After a failure allocated_ stays false, so invoke refuses to run and
  // a new call starts again at the first step.
  bool allocateTensors(std::string* error) override {
    if (allocated_) return true;
    for (size_t i = 0; i < steps_.size(); ++i) {
      Step& s = steps_[i];
      if (!s.runtime) continue;
      const xnn_status st = xnn_setup_runtime(s.runtime, s.externals.size(), s.externals.data());
      if (st != xnn_status_success) {
        setError(error, "the inference engine could not set up step " + std::to_string(i) + " (status " +
                            std::to_string(st) + ")");
        return false;
      }
    }
    allocated_ = true;
    return true;
  }

  int inputCount() const override { return static_cast<int>(graph_.inputs.size()); }
  int outputCount() const override { return static_cast<int>(graph_.outputs.size()); }
  TensorInfo input(int index) const override { return info(graph_.inputs, index); }
  TensorInfo output(int index) const override { return info(graph_.outputs, index); }

  bool copyToInput(int index, const void* data, size_t bytes, std::string* error) override {
    if (index < 0 || index >= inputCount()) return setError(error, "no input " + std::to_string(index));
    const int t = graph_.inputs[static_cast<size_t>(index)];
    // The size must match exactly. A float input of 1 x 128 x 128 x 3 has 49152 elements and takes
    // 196608 bytes.
    const size_t expected = graph_.tensors[static_cast<size_t>(t)].elements * sizeof(float);
    if (bytes != expected)
      return setError(error, "input " + std::to_string(index) + " takes " + std::to_string(expected) + " bytes, not " +
                                 std::to_string(bytes));
    std::memcpy(data_[static_cast<size_t>(t)], data, bytes);
    return true;
  }

  // Runs the steps in graph order, so that each finds its inputs written by earlier ones. The
  // first engine failure ends the run, and the outputs then must not be taken as results.
  bool invoke(std::string* error) override {
    if (!allocated_) return setError(error, "tensors are not allocated");
    // Grows the list on the first run only; later runs keep the sums and add to them.
    if (profile_) stepMicros_.resize(steps_.size(), 0.0);
    ++runs_;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& s = steps_[i];
      // Its destructor adds the time at the end of this turn of the loop, also when a failure
      // returns early.
      const StepClock clock(profile_ ? &stepMicros_[i] : nullptr);
      if (s.runtime) {
        const xnn_status st = xnn_invoke_runtime(s.runtime);
        if (st != xnn_status_success)
          return setError(error, "the inference engine failed in step " + std::to_string(i) + " (status " +
                                     std::to_string(st) + ")");
      } else if (s.pass >= 0) {
        runPass(passes_[static_cast<size_t>(s.pass)]);
      } else if (s.conv >= 0) {
        DirectConv& c = convs_[static_cast<size_t>(s.conv)];
        runDirectConv(c, data_[static_cast<size_t>(c.input)], data_[static_cast<size_t>(c.output)]);
      } else if (s.block >= 0) {
        ResidualBlock& b = blocks_[static_cast<size_t>(s.block)];
        runResidualBlock(b, data_[static_cast<size_t>(b.input)], data_[static_cast<size_t>(b.output)]);
      } else {
        // What remains is a single operator: concatenation, mean or softmax.
        runByHand(s);
      }
    }
    return true;
  }

  // Gives the result of the last run. An output buffer is never lent to another tensor and never
  // holds planes, so the data is in the model's own layout.
  bool copyFromOutput(int index, void* data, size_t bytes, std::string* error) const override {
    if (index < 0 || index >= outputCount()) return setError(error, "no output " + std::to_string(index));
    const int t = graph_.outputs[static_cast<size_t>(index)];
    const size_t expected = graph_.tensors[static_cast<size_t>(t)].elements * sizeof(float);
    if (bytes != expected)
      return setError(error, "output " + std::to_string(index) + " gives " + std::to_string(expected) +
                                 " bytes, not " + std::to_string(bytes));
    std::memcpy(data, data_[static_cast<size_t>(t)], bytes);
    return true;
  }

  // Lets the caller write an input in place and save the copy. The buffers are not moved after
  // planning, so the pointer holds for the life of the interpreter; a wrong index gives null.
  float* inputData(int index) override {
    if (index < 0 || index >= inputCount()) return nullptr;
    return data_[static_cast<size_t>(graph_.inputs[static_cast<size_t>(index)])];
  }

  // Averages over all runs so far; empty unless profiling was asked for and a run has begun.
  std::vector<StepTime> stepTimes() const override {
    std::vector<StepTime> times;
    if (!profile_ || runs_ == 0) return times;
    for (size_t i = 0; i < steps_.size() && i < stepMicros_.size(); ++i) {
      // A step may cover several operators, so the multiply-adds of all nodes mapped to it are
      // summed, including those inside a fused block or pass.
      uint64_t macs = 0;
      for (size_t n = 0; n < stepOfNode_.size(); ++n)
        if (stepOfNode_[n] == static_cast<int>(i)) macs += graph_.nodes[n].multiplyAdds;
      times.push_back({stepLabel(i), stepMicros_[i] / static_cast<double>(runs_), macs});
    }
    return times;
  }

 private:
  // Adds the processor time of this thread from its construction to its end to `total`
  // (microseconds), when given one: other work on a shared core does not count.
  class StepClock {
   public:
    explicit StepClock(double* total) : total_(total) {
      if (total_) start_ = now();
    }
    ~StepClock() {
      // With a null total neither end reads the clock, so a run without profiling pays only for
      // the test.
      if (total_) *total_ += now() - start_;
    }

   private:
    // Microseconds: 2 s and 500 ns give 2000000.5. Only the calling thread is measured, so work
    // done by other threads of the pool is missing from the sum.
    static double now() {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
    }
    double* total_;
    double start_ = 0;
  };

  // "residual block 24 x 128 x 128 by hand", "CONCATENATION by hand" or the operators of an engine
  // run; a pass names its steps.
  std::string stepLabel(size_t step) const {
    const Step& s = steps_[step];
    // Passes are tested first because they carry a handNode as well, and would otherwise be named
    // after their first operator alone.
    if (s.pass >= 0) return passLabel(passes_[static_cast<size_t>(s.pass)]);
    if (s.handNode >= 0) return handLabel(s.block, s.conv, s.handNode);
    return engineLabel(step);
  }

  // "in bands of 6 rows by hand: convolution 5x5 to 24 x 128 x 128, 7 x residual block 24 x 128 x
  // 128, halving block 24 to 24 x 64 x 64, on planes, to planes".
  std::string passLabel(const Pass& p) const {
    std::string label = "in bands of " + std::to_string(p.band) + (p.band == 1 ? " row" : " rows") + " by hand:";
    for (size_t i = 0; i < p.stages.size();) {
      const std::string name = stageName(p.stages[i]);
      // Counts equal neighbours to fold them into one entry: names A, B, B, B become "A, 3 x B".
      size_t same = 1;
      while (i + same < p.stages.size() && stageName(p.stages[i + same]) == name) ++same;
      label += (i ? ", " : " ") + (same > 1 ? std::to_string(same) + " x " : "") + name;
      i += same;
    }
    const PassStage& last = p.stages.back();
    const bool pixelsOut = last.block >= 0 && !blocks_[static_cast<size_t>(last.block)].planarOut;
    return label + ", on planes" + (pixelsOut ? ", to pixels" : ", to planes");
  }

  // Cuts the label at " by hand", which drops the notes on planes too, so that blocks of the same
  // shape compare equal whatever layout their ends have. A stage has a block or a convolution, so
  // handLabel never reaches the node index -1.
  std::string stageName(const PassStage& st) const {
    const std::string label = handLabel(st.block, st.conv, -1);
    return label.substr(0, label.find(" by hand"));
  }

  std::string handLabel(int block, int conv, int handNode) const {
    if (block >= 0) {
      const ResidualBlock& b = blocks_[static_cast<size_t>(block)];
      const std::string planes =
          std::string(b.planes ? " on planes" : "") + (b.planarIn ? ", from planes" : "") + (b.planarOut ? ", to planes" : "");
      // The size shown is that of the output: a block of 128 x 128 is listed as 64 x 64.
      if (b.halving)
        return "halving block " + std::to_string(b.channels) + " to " + std::to_string(b.outChannels) + " x " +
               std::to_string(b.height / 2) + " x " + std::to_string(b.width / 2) + " by hand" + planes;
      return "residual block " + std::to_string(b.channels) + " x " + std::to_string(b.height) + " x " +
             std::to_string(b.width) + " by hand" + planes;
    }
    if (conv >= 0) {
      const DirectConv& c = convs_[static_cast<size_t>(conv)];
      return "convolution " + std::to_string(c.kernelH) + "x" + std::to_string(c.kernelW) + " to " +
             std::to_string(c.outC) + " x " + std::to_string(c.outH) + " x " + std::to_string(c.outW) + " by hand" +
             (c.planarOut ? ", to planes" : "");
    }
    return std::string(format::builtinOpName(graph_.nodes[static_cast<size_t>(handNode)].code)) + " by hand";
  }

  // Lists the operators of the step in graph order. Dimensions are batch, height, width, channels,
  // but are printed channels first: {1, 64, 64, 24} gives "24 x 64 x 64". Outputs that are not
  // four-dimensional get the name only.
  std::string engineLabel(size_t step) const {
    std::string label;
    for (size_t n = 0; n < stepOfNode_.size(); ++n)
      if (stepOfNode_[n] == static_cast<int>(step)) {
        const GraphNode& node = graph_.nodes[n];
        const Dims& d = graph_.tensors[static_cast<size_t>(node.output)].dims;
        label += (label.empty() ? "" : ", ") + std::string(format::builtinOpName(node.code)) +
                 (d.size() == 4 ? " " + std::to_string(d[3]) + " x " + std::to_string(d[1]) + " x " + std::to_string(d[2]) : "");
      }
    return label;
  }

  // Returns false in each case so that callers can report and leave in one statement; a null error
  // drops the text.
  static bool setError(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }

  // An index out of range gives a default TensorInfo rather than an error. The type is fixed
  // because inputs and outputs are held as floats.
  TensorInfo info(const std::vector<int>& list, int index) const {
    TensorInfo i;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return i;
    const GraphTensor& t = graph_.tensors[static_cast<size_t>(list[static_cast<size_t>(index)])];
    i.name = t.name;
    i.type = TensorType::Float32;
    for (size_t d : t.dims) i.dims.push_back(static_cast<int>(d));
    i.byteSize = t.elements * sizeof(float);
    return i;
  }

  bool isHand(const GraphNode& n) const { return n.lowering != Lowering::Xnn; }

  // Groups consecutive engine operators into one engine runtime each; tensors that cross a step
  // boundary, or are model inputs and outputs, get buffers of ours.
  bool planSteps(std::string* error) {
    const size_t tensorCount = graph_.tensors.size();
    // Counts reads, not readers: an operator that takes a tensor twice adds 2. planesFlow counts
    // the same way, which its comparison relies on.
    std::vector<int> consumers(tensorCount, 0);
    for (const GraphNode& n : graph_.nodes)
      for (int t : n.inputs) ++consumers[static_cast<size_t>(t)];
    // The hand kernels of the target in use now; without any, the engine runs every operator.
    const SimdKernels* kernels = simdKernels();
    std::vector<int>& stepOfNode = stepOfNode_;
    stepOfNode.assign(graph_.nodes.size(), -1);
    for (size_t i = 0; i < graph_.nodes.size();) {
      DirectConv conv;
      conv.kernels = kernels;
      // Fused kernels are tried before single operators, convolutions first. A match returns how
      // many nodes it covers, and all of them are mapped to the new step; 0 means no match.
      if (const size_t taken = kernels ? matchDirectConv(graph_, i, consumers, &conv) : 0) {
        steps_.emplace_back();
        steps_.back().handNode = static_cast<int>(i);
        steps_.back().conv = static_cast<int>(convs_.size());
        convs_.push_back(std::move(conv));
        for (size_t k = 0; k < taken; ++k) stepOfNode[i + k] = static_cast<int>(steps_.size()) - 1;
        i += taken;
        continue;
      }
      ResidualBlock block;
      block.kernels = kernels;
      const size_t fused = kernels ? matchResidualBlock(graph_, i, consumers, &block) : 0;
      if (fused) {
        steps_.emplace_back();
        steps_.back().handNode = static_cast<int>(i);
        steps_.back().block = static_cast<int>(blocks_.size());
        blocks_.push_back(std::move(block));
        for (size_t k = 0; k < fused; ++k) stepOfNode[i + k] = static_cast<int>(steps_.size()) - 1;
        i += fused;
        continue;
      }
      const bool hand = isHand(graph_.nodes[i]);
      // An engine operator joins the step before it unless that one is done by hand. Engine,
      // engine, softmax by hand, engine gives steps 0, 0, 1, 2.
      if (hand || steps_.empty() || steps_.back().handNode >= 0 || i == 0) {
        steps_.emplace_back();
        if (hand) steps_.back().handNode = static_cast<int>(i);
      }
      stepOfNode[i] = static_cast<int>(steps_.size()) - 1;
      ++i;
    }
    // Neighbouring blocks on channel planes hand their tensor over as planes, which need more room.
    std::vector<size_t> planarSize(tensorCount, 0);
    // Both ends of a tensor ask planesFlow about the same pair of steps, so the writer's choice of
    // layout agrees with the reader's. This must come before fusing, which renumbers the steps.
    for (size_t s = 0; s < steps_.size(); ++s) {
      if (steps_[s].conv >= 0 && s + 1 < steps_.size() && planesFlow(s, s + 1, consumers)) {
        DirectConv& c = convs_[static_cast<size_t>(steps_[s].conv)];
        givePlanes(c);
        planarSize[static_cast<size_t>(c.output)] = planarOutputFloats(c);
      }
      if (steps_[s].block < 0 || !planesPay(blocks_[static_cast<size_t>(steps_[s].block)])) continue;
      const bool in = s > 0 && planesFlow(s - 1, s, consumers);
      const bool out = s + 1 < steps_.size() && planesFlow(s, s + 1, consumers);
      ResidualBlock& b = blocks_[static_cast<size_t>(steps_[s].block)];
      usePlanes(b, in, out);
      if (out) planarSize[static_cast<size_t>(b.output)] = planarFloats(b);
    }
    // Needs both row kernels, as a pass may mix convolutions and blocks. It has to run before the
    // lifetimes below are taken, because they are counted in the new step numbers.
    if (fuse_ && kernels && kernels->blockRows && kernels->convRows) fuseSteps(consumers);
    // Which steps touch each tensor.
    std::vector<int> firstStep(tensorCount, -1);
    // Marks tensors that need a buffer of ours: those met by more than one step, those touched by
    // a hand step and, further down, model inputs and outputs. The rest live inside an engine
    // runtime or a pass.
    std::vector<bool> shared(tensorCount, false);
    auto touch = [&](int t, int step) {
      if (graph_.tensors[static_cast<size_t>(t)].constant) return;
      int& first = firstStep[static_cast<size_t>(t)];
      if (first < 0) first = step;
      else if (first != step) shared[static_cast<size_t>(t)] = true;
      if (steps_[static_cast<size_t>(step)].handNode >= 0) shared[static_cast<size_t>(t)] = true;
    };
    std::vector<int> lastStep(tensorCount, -1);
    auto use = [&](int t, int step) {
      touch(t, step);
      lastStep[static_cast<size_t>(t)] = std::max(lastStep[static_cast<size_t>(t)], step);
    };
    for (size_t i = 0; i < graph_.nodes.size(); ++i) {
      const int step = stepOfNode[i];
      const Step& s = steps_[static_cast<size_t>(step)];
      // Visited once, at the first node of the step. Tensors between its nodes are not touched, so
      // they stay unshared and get no buffer.
      if (s.block >= 0 || s.conv >= 0 || s.pass >= 0) {
        // A fused step only shows its input and output; what it computes in between never leaves it.
        if (static_cast<int>(i) != s.handNode) continue;
        const auto [in, out] = endsOf(s);
        use(in, step);
        use(out, step);
        continue;
      }
      for (int t : graph_.nodes[i].inputs) use(t, step);
      use(graph_.nodes[i].output, step);
    }
    data_.assign(tensorCount, nullptr);
    // Model inputs and outputs keep buffers of their own; tensors between steps share buffers
    // whose lifetimes (first to last step) do not overlap, so that fewer bytes go through the cache.
    struct Slot {
      size_t floats;
      // Last step that uses the buffer; a tensor may take it over only if its first step comes
      // later.
      int freeAfter;
    };
    std::vector<Slot> slots;
    std::vector<int> slotOf(tensorCount, -1);
    for (size_t t = 0; t < tensorCount; ++t) {
      GraphTensor& gt = graph_.tensors[t];
      if (gt.constant) {
        data_[t] = gt.floats.empty() ? nullptr : gt.floats.data();
        continue;
      }
      if (gt.modelInput || gt.modelOutput) shared[t] = true;
      if (!shared[t]) continue;
      // Planes can need more floats than the plain tensor, and XNNPACK may read up to
      // XNN_EXTRA_BYTES past the end of a buffer.
      const size_t floats = std::max(gt.elements, planarSize[t]) + XNN_EXTRA_BYTES / sizeof(float);
      // Marking the slot busy until steps_.size() puts it out of reach, since no step has that
      // number. Inputs thus survive a run and outputs last until the next one.
      if (gt.modelInput || gt.modelOutput || firstStep[t] < 0) {
        slotOf[t] = static_cast<int>(slots.size());
        slots.push_back({floats, static_cast<int>(steps_.size())});
        continue;
      }
      int best = -1;
      // Takes the smallest free slot. The test is strict, because a step must not write over what
      // it still reads: with lifetimes 0-1, 1-2 and 2-3 the second tensor needs a new slot, while
      // the third reuses that of the first.
      for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k].freeAfter < firstStep[t] && (best < 0 || slots[k].floats < slots[static_cast<size_t>(best)].floats))
          best = static_cast<int>(k);
      if (best < 0) {
        best = static_cast<int>(slots.size());
        slots.push_back({floats, -1});
      }
      Slot& slot = slots[static_cast<size_t>(best)];
      // A reused slot grows to its largest tenant. freeAfter only ever rises, so lifetimes stay
      // apart even when tensors are not visited in step order.
      slot.floats = std::max(slot.floats, floats);
      slot.freeAfter = lastStep[t];
      slotOf[t] = best;
    }
    // Memory is taken only now that the slot sizes are final; growing a vector later would leave
    // the pointers in data_ dangling. The slack gives lineAligned room to move the start.
    storage_.resize(slots.size());
    for (size_t k = 0; k < slots.size(); ++k) storage_[k].assign(hand::withSlack(slots[k].floats), 0.0f);
    for (size_t t = 0; t < tensorCount; ++t)
      if (slotOf[t] >= 0) data_[t] = hand::lineAligned(storage_[static_cast<size_t>(slotOf[t])]);
    for (Pass& p : passes_) {
      p.inPicture = graph_.tensors[static_cast<size_t>(p.input)].elements / p.batch;
      p.outPicture = graph_.tensors[static_cast<size_t>(p.output)].elements / p.batch;
      const PassStage& first = p.stages.front();
      // A block that reads planes steps from picture to picture by their size in planes, which can
      // differ from the plain element count.
      if (first.conv < 0 && blocks_[static_cast<size_t>(first.block)].planarIn)
        p.inPicture = pictureFloats(blocks_[static_cast<size_t>(first.block)], true);
      // The last stage is a block in every pass, since planesFlow accepts nothing else as the
      // receiving step.
      const ResidualBlock& last = blocks_[static_cast<size_t>(p.stages.back().block)];
      p.outPicture = pictureFloats(last, false);
    }
    // Single hand operators keep their input pointers, which are final from here on.
    for (Step& s : steps_)
      if (s.handNode >= 0 && s.block < 0 && s.conv < 0 && s.pass < 0)
        for (int t : graph_.nodes[static_cast<size_t>(s.handNode)].inputs) s.handInputs.push_back(data_[static_cast<size_t>(t)]);
    // Engine runtimes come last, as their externals record the addresses in data_.
    for (size_t s = 0; s < steps_.size(); ++s) {
      if (steps_[s].handNode >= 0) continue;
      if (!defineStep(static_cast<int>(s), stepOfNode, shared, error)) return false;
    }
    return true;
  }

  // The tensors a hand step reads and writes whole.
  std::pair<int, int> endsOf(const Step& s) const {
    if (s.block >= 0) return {blocks_[static_cast<size_t>(s.block)].input, blocks_[static_cast<size_t>(s.block)].output};
    if (s.conv >= 0) return {convs_[static_cast<size_t>(s.conv)].input, convs_[static_cast<size_t>(s.conv)].output};
    const Pass& p = passes_[static_cast<size_t>(s.pass)];
    return {p.input, p.output};
  }

  bool halves(const Step& s) const { return s.block >= 0 && blocks_[static_cast<size_t>(s.block)].halving; }

  // The rows of a step for a pass: what its output row r reads, and the buffers it works in (its
  // zero row is read only at the picture's edges).
  StageRows stageRows(const Step& s) const {
    StageRows r;
    if (s.conv >= 0) {
      const DirectConv& c = convs_[static_cast<size_t>(s.conv)];
      // The ring row size is 0 because a convolution can only open a pass: it reads the whole
      // input and never a ring.
      r = {c.inH, c.outH, c.strideH, c.padTop, c.kernelH, 0, c.ring.size()};
      return r;
    }
    const ResidualBlock& b = blocks_[static_cast<size_t>(s.block)];
    const size_t H = b.height;
    // A plain block has stride 1 and padding 1, so output row 5 reads rows 4 to 6. A halving block
    // has stride 2 and no padding at the top: row 5 reads rows 10 to 12, and 128 rows become 64. A
    // ring row holds all channels, each in whole vectors.
    r = {H, b.halving ? H / 2 : H, b.halving ? 2u : 1u, b.halving ? 0u : 1u, 3,
         b.channels * hand::vectorsOf(b.width) * hand::kLanes,
         b.row.size() + b.ring.size() + b.pooled.size() + b.outRow.size()};
    return r;
  }

  // Steps that hand planes on from one to the next run as passes over bands of rows, as many in
  // a pass as leave its working set within half the core's cache, up to the end of a stage (a
  // block that halves the picture); the tensors between them get no buffer.
  void fuseSteps(const std::vector<int>& consumers) {
    const size_t budget = cacheBytes_ / 2;
    std::vector<bool> linked(steps_.size(), false);  // step s gives planes to step s + 1
    // Worked out for all pairs up front, while stepOfNode_ still matches the old step numbers.
    for (size_t s = 0; s + 1 < steps_.size(); ++s) linked[s] = planesFlow(s, s + 1, consumers);
    std::vector<Step> merged;
    std::vector<int> newStep(steps_.size(), -1);
    for (size_t first = 0; first < steps_.size();) {
      std::vector<StageRows> rows;
      if (linked[first]) rows.push_back(stageRows(steps_[first]));
      size_t end = first + 1;
      size_t band = 0;
      // A pass ends with a block that halves the picture: each stage gets a band of its own.
      for (; end < steps_.size() && linked[end - 1] && !halves(steps_[end - 1]); ++end) {
        // Adds the step on trial. bandFor gives 0 when no band fits the budget; the step is then
        // taken out again and opens the next group, while the band found before it stays in force.
        rows.push_back(stageRows(steps_[end]));
        const size_t b = bandFor(rows, budget);
        if (!b) {
          rows.pop_back();
          break;
        }
        band = b;
      }
      newStep[first] = static_cast<int>(merged.size());
      // A lone step is carried over unchanged, since a pass needs at least two stages.
      if (end - first < 2) {
        merged.push_back(steps_[first]);
        first = end;
        continue;
      }
      Pass p;
      p.rows = rows;
      p.band = band;
      // Sized here so that a run does not allocate.
      p.done.assign(rows.size(), 0);
      for (size_t k = first; k < end; ++k) {
        p.stages.push_back({steps_[k].conv, steps_[k].block});
        newStep[k] = static_cast<int>(merged.size());
      }
      const std::vector<size_t> capacity = ringSlots(rows, band);
      p.rings.resize(rows.size());
      // Starts at 1 because the first stage reads the pass input. Writer and reader get the same
      // ring, so they agree on its address, capacity and row size.
      for (size_t k = 1; k < rows.size(); ++k) {
        p.rings[k].assign(hand::withSlack(capacity[k] * rows[k].inRowFloats), 0.0f);
        const PlaneRing ring{hand::lineAligned(p.rings[k]), capacity[k], rows[k].inRowFloats};
        const PassStage& before = p.stages[k - 1];
        if (before.conv >= 0) convs_[static_cast<size_t>(before.conv)].ringOut = ring;
        else blocks_[static_cast<size_t>(before.block)].ringOut = ring;
        blocks_[static_cast<size_t>(p.stages[k].block)].ringIn = ring;
      }
      // The pass shows only the input of its first step and the output of its last; it takes over
      // the first step's node, which planSteps uses to visit it once.
      const Step& opening = steps_[first];
      p.input = endsOf(opening).first;
      p.output = endsOf(steps_[end - 1]).second;
      p.batch = graph_.tensors[static_cast<size_t>(p.input)].dims[0];
      Step fused;
      fused.handNode = opening.handNode;
      fused.pass = static_cast<int>(passes_.size());
      passes_.push_back(std::move(p));
      merged.push_back(std::move(fused));
      first = end;
    }
    // Each node is pointed at its new step before the list is replaced; planning and profiling
    // both depend on this map.
    for (int& s : stepOfNode_) s = newStep[static_cast<size_t>(s)];
    steps_ = std::move(merged);
  }

  // Pictures of a batch run one after another through the same rings, each with its own offset
  // into the input and output buffers.
  void runPass(Pass& p) {
    const float* x = data_[static_cast<size_t>(p.input)];
    float* y = data_[static_cast<size_t>(p.output)];
    const size_t last = p.stages.size() - 1;
    for (size_t n = 0; n < p.batch; ++n) {
      const float* xs = x + n * p.inPicture;
      float* ys = y + n * p.outPicture;
      forEachBand(p.rows, p.band, p.done, [&](size_t s, size_t from, size_t to) {
        const PassStage& st = p.stages[s];
        // Only the ends of the pass get a buffer. A null input or output goes to the kernel where
        // the stage works on the ring set by fuseSteps.
        const float* in = s == 0 ? xs : nullptr;
        float* out = s == last ? ys : nullptr;
        if (st.conv >= 0) {
          DirectConv& c = convs_[static_cast<size_t>(st.conv)];
          c.kernels->convRows(c, in, out, from, to);
        } else {
          ResidualBlock& b = blocks_[static_cast<size_t>(st.block)];
          b.kernels->blockRows(b, in, out, from, to);
        }
      });
    }
  }

  // Whether step `from` may give its result to step `to` as channel planes: `to` is a block on
  // planes, `from` one too or a convolution that can write planes, and nothing else reads that
  // tensor.
  bool planesFlow(size_t from, size_t to, const std::vector<int>& consumers) const {
    const Step& a = steps_[from];
    const Step& b = steps_[to];
    if (b.block < 0 || !planesPay(blocks_[static_cast<size_t>(b.block)])) return false;
    int t = -1;
    if (a.block >= 0 && planesPay(blocks_[static_cast<size_t>(a.block)])) t = blocks_[static_cast<size_t>(a.block)].output;
    if (a.conv >= 0 && planesPossible(convs_[static_cast<size_t>(a.conv)])) t = convs_[static_cast<size_t>(a.conv)].output;
    // A model output must keep its plain layout for the caller, and the tensor has to be the one
    // the block takes as its input.
    if (t < 0 || blocks_[static_cast<size_t>(b.block)].input != t || graph_.tensors[static_cast<size_t>(t)].modelOutput)
      return false;
    // Compares the reads made inside the receiving step with all reads of the tensor. A block that
    // reads it twice gives 2 of 2 and passes; one more reader elsewhere gives 2 of 3, and that
    // reader would find planes where it expects pixels.
    int readers = 0;
    for (size_t n = 0; n < graph_.nodes.size(); ++n)
      if (stepOfNode_[n] == static_cast<int>(to))
        readers += static_cast<int>(std::count(graph_.nodes[n].inputs.begin(), graph_.nodes[n].inputs.end(), t));
    return readers == consumers[static_cast<size_t>(t)];
  }

  // Builds the engine runtime of one step. It defines the step's tensors and operators in a
  // temporary subgraph, compiles that, and lists which buffer belongs to each external id.
  bool defineStep(int step, const std::vector<int>& stepOfNode, const std::vector<bool>& shared, std::string* error) {
    std::vector<int> nodes;
    for (size_t i = 0; i < stepOfNode.size(); ++i)
      if (stepOfNode[i] == step) nodes.push_back(static_cast<int>(i));
    // External ids are numbered per step, in the order tensors are first met.
    std::vector<int> externalTensors;
    for (int i : nodes) {
      const GraphNode& n = graph_.nodes[static_cast<size_t>(i)];
      std::vector<int> touched = n.inputs;
      touched.push_back(n.output);
      for (int t : touched)
        if (shared[static_cast<size_t>(t)] &&
            std::find(externalTensors.begin(), externalTensors.end(), t) == externalTensors.end())
          externalTensors.push_back(t);
    }
    xnn_subgraph_t sg = nullptr;
    if (xnn_create_subgraph(static_cast<uint32_t>(externalTensors.size()), 0, &sg) != xnn_status_success)
      return setError(error, "the inference engine could not create a subgraph");
    // Remembers the engine's id for each tensor, so that one used by several operators of the step
    // is defined once.
    std::vector<uint32_t> value(graph_.tensors.size(), XNN_INVALID_VALUE_ID);
    // valueOf can return only an id, so a failed definition is noted here and checked after each
    // operator.
    bool defineFailed = false;
    auto valueOf = [&](int t) -> uint32_t {
      uint32_t& v = value[static_cast<size_t>(t)];
      if (v != XNN_INVALID_VALUE_ID) return v;
      const GraphTensor& gt = graph_.tensors[static_cast<size_t>(t)];
      // The engine keeps this pointer to the weights instead of a copy, so graph_ must stay
      // unchanged while the runtimes live.
      const void* staticData = gt.constant ? gt.floats.data() : nullptr;
      uint32_t externalId = XNN_INVALID_VALUE_ID;
      uint32_t flags = 0;
      if (!gt.constant && shared[static_cast<size_t>(t)]) {
        externalId = static_cast<uint32_t>(std::find(externalTensors.begin(), externalTensors.end(), t) -
                                           externalTensors.begin());
        // A tensor written in this step is an external output even if the step also reads it;
        // others come from an earlier step or the caller and are inputs.
        const bool producedHere = gt.producer >= 0 && stepOfNode[static_cast<size_t>(gt.producer)] == step;
        flags = producedHere ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
      }
      if (xnn_define_tensor_value(sg, xnn_datatype_fp32, gt.dims.size(), gt.dims.data(), staticData, externalId,
                                  flags, &v) != xnn_status_success) {
        defineFailed = true;
        v = XNN_INVALID_VALUE_ID;
      }
      return v;
    };
    for (int i : nodes) {
      const GraphNode& n = graph_.nodes[static_cast<size_t>(i)];
      const xnn_status st = defineNode(sg, graph_, n, valueOf);
      if (st != xnn_status_success || defineFailed) {
        xnn_delete_subgraph(sg);
        return setError(error, std::string("the inference engine refused operator ") + format::builtinOpName(n.code) +
                                   " writing tensor '" + graph_.tensors[static_cast<size_t>(n.output)].name +
                                   "' (status " + std::to_string(st) + ")");
      }
    }
    Step& s = steps_[static_cast<size_t>(step)];
    const xnn_status st = xnn_create_runtime_v2(sg, pool_, 0, &s.runtime);
    // The runtime no longer needs the subgraph, so it is deleted whether or not the build
    // succeeded.
    xnn_delete_subgraph(sg);
    if (st != xnn_status_success) {
      // Keeps the destructor from deleting a runtime that was never built.
      s.runtime = nullptr;
      return setError(error, "the inference engine could not build its runtime (status " + std::to_string(st) + ")");
    }
    // Position k is the external id given out above, so the order of externalTensors must not
    // change in between.
    for (size_t k = 0; k < externalTensors.size(); ++k)
      s.externals.push_back({static_cast<uint32_t>(k), data_[static_cast<size_t>(externalTensors[k])]});
    return true;
  }

  // Concatenation takes the full list of input pointers stored while planning; mean and softmax
  // read their data from the first input alone.
  void runByHand(const Step& s) {
    const GraphNode& n = graph_.nodes[static_cast<size_t>(s.handNode)];
    float* out = data_[static_cast<size_t>(n.output)];
    switch (n.lowering) {
      case Lowering::HandConcat: runConcatenation(graph_, n, s.handInputs, out); break;
      case Lowering::HandMean: runMean(graph_, n, data_[static_cast<size_t>(n.inputs[0])], out); break;
      case Lowering::HandSoftmax: runSoftmax(graph_, n, data_[static_cast<size_t>(n.inputs[0])], out); break;
      default: break;
    }
  }

  std::vector<uint8_t> bytes_;
  Graph graph_;
  pthreadpool_t pool_ = nullptr;
  std::vector<Step> steps_;
  std::vector<ResidualBlock> blocks_;
  std::vector<DirectConv> convs_;
  std::vector<Pass> passes_;
  bool fuse_ = true;
  size_t cacheBytes_ = 0;
  // Memory behind the slots, several tensors to one entry where their lifetimes allow it.
  std::vector<std::vector<float>> storage_;
  // Start of the data of each tensor, by tensor index: into storage_, or into the graph for
  // constants. Null for tensors that never leave an engine runtime or a pass, and for constants
  // without floats.
  std::vector<float*> data_;
  bool allocated_ = false;
  // Step that runs each graph node, by node index; fuseSteps rewrites it when steps merge.
  std::vector<int> stepOfNode_;
  bool profile_ = false;
  // Sum of microseconds per step over all runs; stepTimes divides it by runs_.
  std::vector<double> stepMicros_;
  long runs_ = 0;
};

}  // namespace

// Returns null on failure with a reason in the error text, which is cleared first so that old text
// is not mistaken for a new failure. Running out of memory is caught and reported the same way;
// other exceptions pass through.
std::unique_ptr<Interpreter> Interpreter::create(std::vector<uint8_t> modelBytes, const InterpreterOptions& options,
                                                 std::string* error) {
  std::string scratch;
  // The code below writes through the pointer without testing it, so a caller that passes null
  // gets a throwaway string.
  if (!error) error = &scratch;
  error->clear();
  try {
    auto interpreter = std::make_unique<XnnInterpreter>();
    if (!interpreter->load(std::move(modelBytes), options, error)) {
      if (error->empty()) *error = "the model could not be loaded";
      return nullptr;
    }
    return interpreter;
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the model";
    return nullptr;
  }
}

}  // namespace nnrt
