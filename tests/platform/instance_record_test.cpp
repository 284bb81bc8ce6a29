/*
 * Pins the flat 840-byte form of InstanceRecord: one test checks what Encode writes byte by byte,
 * the others check what Decode accepts, returns or refuses. The layout has kind at byte 0, count
 * at 2, three four-byte types from 4 and three texts of 274 bytes each from 16. The table of
 * malformed records starts from a good one and changes its length or some bytes, one rule per row.
 */
#include "platform/instance_record.h"

#include <gtest/gtest.h>
#include "support/case_names.h"

#include <string>
#include <vector>

namespace eb {
namespace {

using Bytes = InstanceRecord::Bytes;

TEST(InstanceRecord, EncodesTheFixedLayoutLittleEndianAndZeroFilled) {
  InstanceRecord r;
  r.kind = InstanceRecord::kPrintFile;
  r.count = 3;
  r.type[0] = 0;
  r.type[1] = 1;
  r.type[2] = 0x01020304;
  r.text[0] = "c:\\temp\\pic.bmp";
  r.text[1] = "640";
  r.text[2] = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251 Cyrillic stays byte for byte
  const Bytes b = r.Encode();
  ASSERT_EQ(b.size(), 840u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(b[12], 0x04);
  EXPECT_EQ(b[15], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16])), r.text[0]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16 + 274])), "640");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16 + 548])), r.text[2]);
  // Everything after each text is zero.
  for (std::size_t i = 16 + r.text[0].size(); i < 16 + 274; ++i) ASSERT_EQ(b[i], 0) << i;
  // The third text's slot ends at 16 + 3 * 274 = 838, so this loop also covers the two bytes that
  // fill the record up to 840.
  for (std::size_t i = 16 + 548 + r.text[2].size(); i < 840; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(InstanceRecord, CutsLongTextsTo273BytesKeepingTheTerminator) {
  InstanceRecord r;
  r.text[0] = std::string(400, 'a');
  // 273 characters and the zero fill the slot exactly, so this text must come back whole, while
  // the 400 above lose their last 127.
  r.text[1] = std::string(273, 'b');
  const Bytes b = r.Encode();
  EXPECT_EQ(b[16 + 272], 'a');
  EXPECT_EQ(b[16 + 273], 0);
  EXPECT_EQ(b[16 + 274], 'b');
  const auto back = InstanceRecord::Decode(b.data(), b.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text[0], std::string(273, 'a'));
  EXPECT_EQ(back->text[1], std::string(273, 'b'));
}

TEST(InstanceRecord, RoundTripsEveryField) {
  InstanceRecord r;
  r.kind = InstanceRecord::kPictureQuery;
  r.count = 2;
  r.type[0] = 7;
  r.type[1] = 0xFFFFFFFF;
  r.text[0] = "d:\\run\\pictures\\big.jpg";
  r.text[1] = "";
  const Bytes b = r.Encode();
  const auto back = InstanceRecord::Decode(b.data(), b.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, r.kind);
  EXPECT_EQ(back->count, r.count);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back->type[i], r.type[i]);
    EXPECT_EQ(back->text[i], r.text[i]);
  }
}

struct Malformed {
  const char* what;
  std::size_t size;
  std::vector<std::pair<std::size_t, std::uint8_t>> pokes;  // bytes changed in a good record
};

class InstanceRecordMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(InstanceRecordMalformed, IsRejected) {
  InstanceRecord r;
  r.text[0] = "page.htm";
  const Bytes good = r.Encode();
  std::vector<std::uint8_t> b(good.begin(), good.end());
  // The length is set before the bytes are changed, so an offset must lie below the row's size;
  // rows with changes keep all 840.
  b.resize(GetParam().size, 0);
  for (const auto& [at, v] : GetParam().pokes) b[at] = v;
  EXPECT_FALSE(InstanceRecord::Decode(b.data(), b.size())) << GetParam().what;
}

// Covers a slot with its final zero: Fill(16, 274) changes bytes 16 to 289. Zeros still follow
// from 290, so Decode must not look for the terminator beyond the slot.
std::vector<std::pair<std::size_t, std::uint8_t>> Fill(std::size_t from, std::size_t n) {
  std::vector<std::pair<std::size_t, std::uint8_t>> p;
  for (std::size_t i = 0; i < n; ++i) p.push_back({from + i, 'x'});
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstanceRecordMalformed,
    testing::Values(Malformed{"empty", 0, {}}, Malformed{"one short", 839, {}},
                    Malformed{"one long", 841, {}}, Malformed{"kind 2", 840, {{0, 2}}},
                    Malformed{"kind 4", 840, {{0, 4}}}, Malformed{"kind 256", 840, {{1, 1}}},
                    Malformed{"no items", 840, {{2, 0}}}, Malformed{"four items", 840, {{2, 4}}},
                    Malformed{"item 0 unterminated", 840, Fill(16, 274)},
                    Malformed{"item 1 unterminated", 840, Fill(16 + 274, 274)},
                    Malformed{"item 2 unterminated", 840, Fill(16 + 548, 274)}),
    [](const testing::TestParamInfo<Malformed>& i) { return eb::testsupport::CaseName(i.param.what, i.index); });

TEST(InstanceRecord, TextAfterTheTerminatorIsIgnored) {
  InstanceRecord r;
  r.text[0] = "a.htm";
  Bytes b = r.Encode();
  b[16 + 10] = 'z';  // garbage behind the zero, as a sender that did not clear its buffer leaves
  const auto back = InstanceRecord::Decode(b.data(), b.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text[0], "a.htm");
}

// The size is the right one, so only the null pointer can cause the refusal.
TEST(InstanceRecord, NullDataIsRejected) {
  EXPECT_FALSE(InstanceRecord::Decode(nullptr, 840));
}

}  // namespace
}  // namespace eb
