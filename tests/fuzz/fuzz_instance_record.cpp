// Instance records come from other processes: decoding any bytes must be safe, and whatever
// decodes must encode back to a record that decodes the same.
#include "platform/instance_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = eb::InstanceRecord::Decode(data, size);
  if (!r) return 0;
  const auto bytes = r->Encode();
  const auto again = eb::InstanceRecord::Decode(bytes.data(), bytes.size());
  if (!again || again->kind != r->kind || again->count != r->count) std::abort();
  for (int i = 0; i < eb::InstanceRecord::kItems; ++i) {
    if (again->text[i] != r->text[i] || again->type[i] != r->type[i]) std::abort();
  }
  return 0;
}
