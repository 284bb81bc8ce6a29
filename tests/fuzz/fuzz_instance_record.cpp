// Instance records come from other processes: decoding any bytes must be safe, and whatever
// decodes must encode back to a record that decodes the same.
#include "platform/instance_record.h"

#include <cstdlib>
#include <vector>

namespace {

void Check(const std::uint8_t* data, std::size_t size) {
  const auto r = eb::InstanceRecord::Decode(data, size);
  if (!r) return;
  const auto bytes = r->Encode();
  const auto again = eb::InstanceRecord::Decode(bytes.data(), bytes.size());
  if (!again || again->kind != r->kind || again->count != r->count) std::abort();
  for (int i = 0; i < eb::InstanceRecord::kItems; ++i) {
    if (again->text[i] != r->text[i] || again->type[i] != r->type[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(data, size);
  // Inputs of the record's own size are rare; also try every input padded or cut to it.
  std::vector<std::uint8_t> sized(data, data + size);
  sized.resize(eb::InstanceRecord::kSize, 0);
  Check(sized.data(), sized.size());
  return 0;
}
