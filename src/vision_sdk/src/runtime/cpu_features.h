#pragma once

// Which hand-written fast paths this process may take. Each fast path has a portable twin that
// gives the same results; EKYC_VISION_PORTABLE=1 in the environment forces the twins, so that
// the processors without these instructions (phones) are covered on this machine too.
namespace nnrt {

// AVX-512 F and BW, and the portable twins not forced.
bool avx512Allowed();

// Forces the portable twins (true) or allows the fast paths again (false) for what is planned
// or run from now on; tests and benchmarks compare the two in one process.
void setPortableOnly(bool portable);
bool portableOnly();

// Sets the switch for its lifetime and then restores what was set before (the environment's
// choice included).
class PortableScope {
 public:
  explicit PortableScope(bool portable) : previous_(portableOnly()) { setPortableOnly(portable); }
  ~PortableScope() { setPortableOnly(previous_); }
  PortableScope(const PortableScope&) = delete;
  PortableScope& operator=(const PortableScope&) = delete;

 private:
  bool previous_;
};

}  // namespace nnrt
